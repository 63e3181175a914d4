/*
 * Wraps one JUCE processor as a CLAP plug-in. The constructor fills the clap_plugin table, whose
 * callbacks recover the instance through from(); init then creates the processor, its
 * ClapParameters and the editor host, and activate prepares the processor for audio. Parameter
 * events from the host are applied at the start of each process or flush under ScopedHostChanges,
 * while changes the processor reports to its listener are queued in outgoing and handed to the
 * host at the next process or flush after a request_flush. Ports, state, latency, tail and the
 * editor are served through static extension tables chosen by id in getExtension.
 */
#include "ClapPluginInstance.h"

#include "JuceRuntime.h"
#include "MessageThreadAccess.h"

#include "audio_engine/HostSampleRate.h"
#include "audio_engine/TorvanelAudioProcessor.h"
#include "audio_engine/UntrustedXmlLimits.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <clap/plugin-features.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace torvanel_clap
{
namespace
{
// The CLAP version the descriptor declares to hosts.
constexpr clap_version_t reportedClapVersion { 1, 2, 7 };

// Fixed port ids; each port names the other as its in-place pair.
constexpr clap_id inputPortId = 0;
constexpr clap_id outputPortId = 1;
// Config ids equal their index in getConfig, so index 0 is stereo and index 1 is mono.
constexpr clap_id stereoConfigId = 0;
constexpr clap_id monoConfigId = 1;

// Set while the host's own changes (events, state) reach the parameters, so that they are
// not echoed back to the host as if the editor had made them.
thread_local bool applyingHostChanges = false;

// Saves the previous flag and restores it on exit, so nested scopes leave it raised until the
// outermost one ends; it is per thread, so changes made meanwhile on other threads still reach the
// host.
struct ScopedHostChanges
{
    ScopedHostChanges() : previous (applyingHostChanges) { applyingHostChanges = true; }
    ~ScopedHostChanges() { applyingHostChanges = previous; }
    bool previous;
};

// The list ends with nullptr, which is how a host finds its end.
const char* const features[] { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// One static descriptor shared by every instance; the empty strings fill the optional text fields.
const clap_plugin_descriptor descriptor {
    reportedClapVersion,
    TORVANEL_CLAP_ID,
    TORVANEL_CLAP_NAME,
    TORVANEL_CLAP_VENDOR,
    "",
    "",
    "",
    TORVANEL_CLAP_VERSION,
    "",
    const_cast<const char**> (features),
};

void copyName (char (&destination)[CLAP_NAME_SIZE], const char* name)
{
    // strncpy leaves no terminator when the name fills the buffer, so the last byte is set to 0.
    std::strncpy (destination, name, CLAP_NAME_SIZE - 1);
    destination[CLAP_NAME_SIZE - 1] = 0;
}

void fillPortInfo (clap_audio_port_info& info, bool isInput, uint32_t numChannels)
{
    std::memset (&info, 0, sizeof (info));
    info.id = isInput ? inputPortId : outputPortId;
    copyName (info.name, isInput ? "Input" : "Output");
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = numChannels;
    info.port_type = numChannels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    // Input and output are declared an in-place pair, and process handles the case where both
    // buffers are the same.
    info.in_place_pair = isInput ? outputPortId : inputPortId;
}

// Input and output always get the same channel set, mono or stereo.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

} // namespace

//==============================================================================
const clap_plugin_descriptor& ClapPluginInstance::getDescriptor()
{
    return descriptor;
}

ClapPluginInstance::ClapPluginInstance (const clap_host* hostIn) : host (hostIn)
{
    plugin.desc = &descriptor;
    // plugin_data points back at this instance; every callback uses it through from() to reach its
    // members.
    plugin.plugin_data = this;

    plugin.init = [] (const clap_plugin* p) { return from (p).init(); };
    // Deleting the instance runs the destructor, after which the clap_plugin table no longer
    // exists.
    plugin.destroy = [] (const clap_plugin* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        return from (p).activate (rate, minFrames, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin* p) { from (p).deactivate(); };
    // Starting and stopping do nothing; process works whenever the instance is active.
    plugin.start_processing = [] (const clap_plugin*) { return true; };
    plugin.stop_processing = [] (const clap_plugin*) {};
    plugin.reset = [] (const clap_plugin* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin* p, const clap_process* data) -> clap_process_status
    {
        return data != nullptr ? from (p).process (*data) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = [] (const clap_plugin* p, const char* id) { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin*) {};
}

ClapPluginInstance::~ClapPluginInstance()
{
    // The editor host goes first, because it holds a reference to the processor.
    editorHost.reset();

    if (processor != nullptr)
    {
        // The listener is removed before releasing resources, and parameters is reset before the
        // processor, since its entries point at the processor's parameters.
        callWithMessageThreadAccess ([this]
        {
            processor->removeListener (this);

            if (active)
                processor->releaseResources();

            parameters.reset();
            processor.reset();
        });
    }

    // Detached only if init attached this instance to the runtime.
    if (attachedToRuntime)
        JuceRuntime::getOrCreate().detachHost (&plugin);
}

bool ClapPluginInstance::init()
{
    // A repeated init after success is a no-op that reports success.
    if (processor != nullptr)
        return true;

    JuceRuntime::getOrCreate().attachHost (&plugin, host);
    attachedToRuntime = true;

    // Without the host's params extension, hostParams stays null and no flush request or rescan is
    // ever sent.
    if (host->get_extension != nullptr)
        hostParams = static_cast<const clap_host_params*> (host->get_extension (host, CLAP_EXT_PARAMS));

    callWithMessageThreadAccess ([this]
    {
        // JUCE 7 has no wrapper type for CLAP; the processor does not ask for one.
        processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined);

        // On failure the processor stays null, so parameters and editorHost are never created and
        // init returns false.
        if (processor == nullptr)
            return;

        processor->enableAllBuses();
        parameters = std::make_unique<ClapParameters> (*processor);
        processor->addListener (this);
    });

    if (processor == nullptr)
        return false;

    editorHost = std::make_unique<ClapEditorHost> (*processor, host);
    return true;
}

//==============================================================================
bool ClapPluginInstance::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    // Refused before init succeeds, while already active, or at a sample rate
    // isUsableHostSampleRate rejects.
    if (processor == nullptr || active || ! isUsableHostSampleRate (sampleRate))
        return false;

    // The host's maximum block size is clamped to the int range JUCE uses, e.g. 4,000,000,000
    // frames becomes 2,147,483,647.
    const auto maxBlock = (int) juce::jmin<uint32_t> (maxFrames, (uint32_t) std::numeric_limits<int>::max());

    // An open editor reads the sample rate on the message thread, which need not be this one.
    callWithMessageThreadAccess ([&]
    {
        processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor->setNonRealtime (false);
        processor->prepareToPlay (sampleRate, maxBlock);
    });
    // Set only after prepareToPlay has returned, since process refuses to run until it is true.
    active = true;
    return true;
}

void ClapPluginInstance::deactivate()
{
    if (! active)
        return;

    // Called on the caller's thread, unlike activate, which goes through message-thread access.
    processor->releaseResources();
    active = false;
}

void ClapPluginInstance::reset()
{
    // The processor clears its engine in releaseResources, without allocating or locking;
    // the prepared coefficients stay, so the next block starts as after activation.
    if (active)
        processor->releaseResources();
}

void ClapPluginInstance::applyInputEvents (const clap_input_events* in)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    // Covers the whole loop, so the parameter changes below are not queued as outgoing events.
    const ScopedHostChanges hostChanges;
    const auto numEvents = in->size (in);

    for (uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* header = in->get (in, i);

        // Skips events outside the core space, events of any other type, and any whose declared
        // size is too small to hold a parameter value event.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value))
            continue;

        const auto& event = *reinterpret_cast<const clap_event_param_value*> (header);

        // A value that is not a number means nothing; the parameter keeps its own.
        if (std::isnan (event.value))
            continue;

        if (auto* parameter = parameters->find (event.param_id))
        {
            // toNormalised clamps the plain value to the parameter's range first.
            const auto normalised = parameters->toNormalised (*parameter, event.value);

            // A value equal to the current one is not set again, so listeners are not notified for
            // it.
            if (parameter->getValue() != normalised)
                parameter->setValueNotifyingHost (normalised);
        }
    }
}

clap_process_status ClapPluginInstance::process (const clap_process& data)
{
    if (! active)
        return CLAP_PROCESS_ERROR;

    // Every event is applied before the block, whatever its time field says, so the whole block
    // uses the new values.
    applyInputEvents (data.in_events);

    const auto numFrames = data.frames_count;

    if (numFrames > 0 && data.audio_outputs_count > 0 && data.audio_outputs != nullptr)
    {
        const auto& output = data.audio_outputs[0];
        const auto* input = data.audio_inputs_count > 0 ? data.audio_inputs : nullptr;
        // Channels beyond what channelPointers can hold are left untouched by the processor.
        const auto numChannels = juce::jmin ((size_t) output.channel_count, channelPointers.size());

        // Only 32-bit buffers are used, and the frame count must fit in an int for AudioBuffer.
        if (output.data32 == nullptr || numFrames > (uint32_t) std::numeric_limits<int>::max())
            return CLAP_PROCESS_ERROR;

        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* destination = output.data32[channel];

            if (destination == nullptr)
                return CLAP_PROCESS_ERROR;

            const float* source = nullptr;

            // Input comes from the first input port only, channel by channel, when that channel
            // exists.
            if (input != nullptr && input->data32 != nullptr && channel < input->channel_count)
                source = input->data32[channel];

            // A missing input channel becomes silence; a shared in-place buffer is not copied onto
            // itself.
            if (source == nullptr)
                std::memset (destination, 0, numFrames * sizeof (float));
            else if (source != destination)
                std::memcpy (destination, source, numFrames * sizeof (float));

            // The processor works directly in the host's output buffers.
            channelPointers[channel] = destination;
        }

        if (numChannels > 0)
        {
            // ioBuffer only points at host memory, so no audio data is copied or allocated here;
            // midi is emptied for every block.
            ioBuffer.setDataToReferTo (channelPointers.data(), (int) numChannels, (int) numFrames);
            midi.clear();
            processor->processBlock (ioBuffer, midi);
        }
    }

    // Cleared before draining, so a change queued after this point sends a new flush request.
    flushRequested = false;
    outgoing.drainTo (data.out_events);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPluginInstance::flush (const clap_input_events* in, const clap_output_events* out)
{
    if (processor == nullptr)
        return;

    applyInputEvents (in);
    flushRequested = false;
    outgoing.drainTo (out);
}

//==============================================================================
void ClapPluginInstance::queueOutgoing (uint16_t type, int parameterIndex, double plainValue)
{
    // An index with no id produces no event.
    const auto id = parameters != nullptr ? parameters->getId (parameterIndex) : CLAP_INVALID_ID;

    // If push fails the change is dropped and no flush is requested.
    if (id == CLAP_INVALID_ID || ! outgoing.push ({ type, id, plainValue }))
        return;

    // exchange lets only the first change since the last drain call request_flush; later ones find
    // the flag already true.
    if (hostParams != nullptr && hostParams->request_flush != nullptr && ! flushRequested.exchange (true))
        hostParams->request_flush (host);
}

void ClapPluginInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Changes made while host events or state are applied are not sent back to the host.
    if (applyingHostChanges || parameters == nullptr)
        return;

    // The normalised value is converted to the parameter's plain units, as CLAP expects.
    if (auto* parameter = parameters->find (parameters->getId (parameterIndex)))
        queueOutgoing (CLAP_EVENT_PARAM_VALUE, parameterIndex, parameters->toPlain (*parameter, newValue));
}

void ClapPluginInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Gesture begin and end are suppressed under the same flag as values.
    if (! applyingHostChanges)
        queueOutgoing (CLAP_EVENT_PARAM_GESTURE_BEGIN, parameterIndex, 0.0);
}

void ClapPluginInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! applyingHostChanges)
        queueOutgoing (CLAP_EVENT_PARAM_GESTURE_END, parameterIndex, 0.0);
}

//==============================================================================
uint32_t ClapPluginInstance::getNumPorts() const
{
    // One port per direction.
    return 1;
}

bool ClapPluginInstance::getPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    if (index != 0 || processor == nullptr)
        return false;

    // The channel count comes from the processor's current layout of bus 0 in that direction.
    fillPortInfo (info, isInput, (uint32_t) processor->getChannelCountOfBus (isInput, 0));
    return true;
}

bool ClapPluginInstance::getConfig (uint32_t index, clap_audio_ports_config& config)
{
    // Only indices 0 (stereo) and 1 (mono) exist.
    if (index > 1)
        return false;

    const auto channels = index == stereoConfigId ? 2u : 1u;

    std::memset (&config, 0, sizeof (config));
    config.id = index;
    copyName (config.name, channels == 2 ? "Stereo" : "Mono");
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = channels;
    config.main_input_port_type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    config.has_main_output = true;
    config.main_output_channel_count = channels;
    config.main_output_port_type = config.main_input_port_type;
    return true;
}

bool ClapPluginInstance::selectConfig (clap_id configId)
{
    // Refused while active; the processor's setBusesLayout decides whether the layout is accepted.
    if (processor == nullptr || active || configId > monoConfigId)
        return false;

    const auto set = configId == monoConfigId ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return processor->setBusesLayout (makeLayout (set));
}

clap_id ClapPluginInstance::getCurrentConfig() const
{
    // Mono exactly when the main output bus has one channel, otherwise stereo, including before
    // init.
    return processor != nullptr && processor->getMainBusNumOutputChannels() == 1 ? monoConfigId : stereoConfigId;
}

bool ClapPluginInstance::getConfigPortInfo (clap_id configId, uint32_t index, bool isInput, clap_audio_port_info& info)
{
    if (configId > monoConfigId || index != 0)
        return false;

    fillPortInfo (info, isInput, configId == monoConfigId ? 1u : 2u);
    return true;
}

//==============================================================================
bool ClapPluginInstance::saveState (const clap_ostream& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock state;
    // The processor's state is taken on the message thread, wherever the host calls from.
    callWithMessageThreadAccess ([&] { processor->getStateInformation (state); });

    auto* data = static_cast<const char*> (state.getData());
    auto remaining = (uint64_t) state.getSize();

    // A stream may take less than it is offered; one that claims more, or a negative count,
    // has failed.
    while (remaining > 0)
    {
        const auto written = stream.write (&stream, data, remaining);

        // E.g. with 100 bytes left, a write of 40 leaves 60 for the next call; a write of 0 or of
        // 150 fails the save.
        if (written <= 0 || (uint64_t) written > remaining)
            return false;

        data += written;
        remaining -= (uint64_t) written;
    }

    return true;
}

bool ClapPluginInstance::loadState (const clap_istream& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    // The blob's header, then as much text as its length field gives, but no more than can be
    // accepted plus one byte that tells a longer text from one that fits. A host's stream may
    // be far longer, or endless.
    constexpr size_t headerSize = 8;
    // Starts at the header size and grows once, when the header has arrived and its length field
    // can be read.
    size_t usableSize = headerSize;
    juce::MemoryBlock state (4096);
    size_t numBytes = 0;

    while (numBytes < usableSize)
    {
        // Doubling keeps the copying linear, whatever the host's chunks.
        if (numBytes == state.getSize())
            state.setSize (std::min (2 * state.getSize(), usableSize));

        const auto wanted = std::min (state.getSize(), usableSize) - numBytes;
        const auto numRead = stream.read (&stream, static_cast<char*> (state.getData()) + numBytes, wanted);

        if (numRead < 0)
            return false;

        // End of stream stops reading; restoreState receives whatever arrived, even if shorter
        // than the length field says.
        if (numRead == 0)
            break;

        // A stream reporting more than was asked for counts only what was asked for.
        numBytes += (size_t) std::min<uint64_t> ((uint64_t) numRead, wanted);

        // Reads the 32-bit little-endian length at byte offset 4 and caps it at maximumTextBytes +
        // 1; e.g. a length of 10 makes usableSize 18.
        if (usableSize == headerSize && numBytes == headerSize)
            usableSize += std::min<size_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (state.getData()) + 4),
                                            UntrustedXmlLimits::maximumTextBytes + 1);
    }

    // setStateInformation cannot say whether it restored anything; the host must know.
    auto* torvanelProcessor = dynamic_cast<TorvanelAudioProcessor*> (processor.get());

    // Only a TorvanelAudioProcessor offers restoreState, which reports success.
    if (torvanelProcessor == nullptr)
        return false;

    bool restored = false;

    callWithMessageThreadAccess ([&]
    {
        // Parameter changes caused by the restore are not queued as outgoing events.
        const ScopedHostChanges hostChanges;
        restored = torvanelProcessor->restoreState (state.getData(), (int) numBytes);
    });

    if (! restored)
        return false;

    // The host reads the restored values itself rather than recording them as automation.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);

    return true;
}

uint32_t ClapPluginInstance::getTailSamples() const
{
    if (processor == nullptr)
        return 0;

    const auto seconds = processor->getTailLengthSeconds();

    if (seconds <= 0.0)
        return 0;

    const auto samples = seconds * processor->getSampleRate();
    // Rounded up to whole samples and capped at the largest uint32; e.g. 1.5 s at 44,100 Hz gives
    // 66,150.
    return samples >= (double) std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                     : (uint32_t) std::ceil (samples);
}

//==============================================================================
const void* ClapPluginInstance::getExtension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    // The tables are static and shared by every instance; each callback that needs the instance
    // finds it through from(p).
    static const clap_plugin_audio_ports audioPorts {
        [] (const clap_plugin* p, bool) { return from (p).getNumPorts(); },
        [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
        {
            return info != nullptr && from (p).getPortInfo (index, isInput, *info);
        },
    };

    static const clap_plugin_audio_ports_config audioPortsConfig {
        [] (const clap_plugin*) -> uint32_t { return 2; },
        [] (const clap_plugin*, uint32_t index, clap_audio_ports_config* config)
        {
            // getConfig and getConfigPortInfo need no instance, since the two configs do not
            // depend on the processor.
            return config != nullptr && getConfig (index, *config);
        },
        [] (const clap_plugin* p, clap_id configId) { return from (p).selectConfig (configId); },
    };

    static const clap_plugin_audio_ports_config_info audioPortsConfigInfo {
        [] (const clap_plugin* p) { return from (p).getCurrentConfig(); },
        [] (const clap_plugin*, clap_id configId, uint32_t index, bool isInput, clap_audio_port_info* info)
        {
            return info != nullptr && getConfigPortInfo (configId, index, isInput, *info);
        },
    };

    static const clap_plugin_params params {
        [] (const clap_plugin* p) { return from (p).parameters->size(); },
        [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
        {
            return info != nullptr && from (p).parameters->getInfo (index, *info);
        },
        [] (const clap_plugin* p, clap_id paramId, double* value)
        {
            return value != nullptr && from (p).parameters->getValue (paramId, *value);
        },
        [] (const clap_plugin* p, clap_id paramId, double value, char* display, uint32_t size)
        {
            return from (p).parameters->valueToText (paramId, value, display, size);
        },
        [] (const clap_plugin* p, clap_id paramId, const char* display, double* value)
        {
            return value != nullptr && from (p).parameters->textToValue (paramId, display, *value);
        },
        [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
        {
            from (p).flush (in, out);
        },
    };

    static const clap_plugin_state state {
        [] (const clap_plugin* p, const clap_ostream* stream) { return stream != nullptr && from (p).saveState (*stream); },
        [] (const clap_plugin* p, const clap_istream* stream) { return stream != nullptr && from (p).loadState (*stream); },
    };

    static const clap_plugin_latency latency {
        [] (const clap_plugin* p) -> uint32_t
        {
            auto& instance = from (p);
            // A negative latency is reported as 0, and a missing processor also gives 0.
            return instance.processor != nullptr ? (uint32_t) juce::jmax (0, instance.processor->getLatencySamples()) : 0;
        },
    };

    static const clap_plugin_tail tail {
        [] (const clap_plugin* p) { return from (p).getTailSamples(); },
    };

    static const clap_plugin_gui gui {
        [] (const clap_plugin*, const char* api, bool isFloating) { return ClapEditorHost::isApiSupported (api, isFloating); },
        [] (const clap_plugin*, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = ClapEditorHost::getWindowApi();
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin* p, const char* api, bool isFloating)
        {
            return ClapEditorHost::isApiSupported (api, isFloating) && from (p).editorHost->create();
        },
        [] (const clap_plugin* p) { from (p).editorHost->destroy(); },
        [] (const clap_plugin*, double) { return false; }, // JUCE follows the display's scale itself
        [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
        {
            return width != nullptr && height != nullptr && from (p).editorHost->getSize (*width, *height);
        },
        [] (const clap_plugin* p) { return from (p).editorHost->canResize(); },
        [] (const clap_plugin* p, clap_gui_resize_hints* hints)
        {
            return hints != nullptr && from (p).editorHost->getResizeHints (*hints);
        },
        [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
        {
            return width != nullptr && height != nullptr && from (p).editorHost->adjustSize (*width, *height);
        },
        [] (const clap_plugin* p, uint32_t width, uint32_t height) { return from (p).editorHost->setSize (width, height); },
        [] (const clap_plugin* p, const clap_window* window)
        {
            return window != nullptr && from (p).editorHost->setParent (*window);
        },
        [] (const clap_plugin*, const clap_window*) { return false; },
        [] (const clap_plugin*, const char*) {},
        [] (const clap_plugin* p) { return from (p).editorHost->show(); },
        [] (const clap_plugin* p) { return from (p).editorHost->hide(); },
    };

    const auto is = [id] (const char* candidate) { return std::strcmp (id, candidate) == 0; };

    if (is (CLAP_EXT_AUDIO_PORTS))                      return &audioPorts;
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG))               return &audioPortsConfig;
    // Both config-info identifiers get the same table.
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG_INFO)
        || is (CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT)) return &audioPortsConfigInfo;
    if (is (CLAP_EXT_PARAMS))                           return &params;
    if (is (CLAP_EXT_STATE))                            return &state;
    if (is (CLAP_EXT_LATENCY))                          return &latency;
    if (is (CLAP_EXT_TAIL))                             return &tail;
    if (is (CLAP_EXT_GUI))                              return &gui;

    // Every other id is answered by JuceRuntime::getMessageLoopExtension.
    return JuceRuntime::getMessageLoopExtension (id);
}
} // namespace torvanel_clap
