# JUCE 7.0.5's VST3 wrapper trusts its host more than a plug-in may: host text, parameter
# values, state blobs and streams, block lengths, sample rates, indexes, speaker arrangements
# and window sizes reach the framework unchecked. The build corrects its own copies of
# the two framework files concerned (juce_VST3Common.h and juce_VST3_Wrapper.cpp) in the build
# folder and compiles the VST3 module from them; the installed framework stays as it is.
# Each correction below is a pair of texts, the framework's and ours. Configuring fails when
# a framework text is not found exactly once, so a different framework version is looked at
# again rather than built half corrected. Where a correction needs a rule of ours, the
# corrected wrapper calls the product's own code (audio_engine/UntrustedText.h,
# audio_engine/ParameterText.h, audio_engine/HostSampleRate.h, vst3/Vst3SavedState.h,
# vst3/Vst3BlockSlicer.h) instead of holding the logic itself.

# --- juce_audio_processors/format_types/juce_VST3Common.h ------------------------------------

# The wrapper copied each input bus's channel mapping, vector and all, on every block: an
# allocation on the audio thread. A reference is enough.
set(channelMapping_original [[
            const auto mapping = map[busIndex];]])
set(channelMapping_corrected [[
            const auto& mapping = map[busIndex];]])

# --- juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp -------------------------------------

# The corrected copy lives in the build folder, where the wrapper's relative includes of its
# module's utility headers lead nowhere; they go through the module path instead. The
# product's own rules follow the framework's headers.
set(relativeIncludes_original [[
#include "../utility/juce_CheckSettingMacros.h"
#include "../utility/juce_IncludeSystemHeaders.h"
#include "../utility/juce_IncludeModuleHeaders.h"
#include "../utility/juce_WindowsHooks.h"
#include "../utility/juce_LinuxMessageThread.h"
#include <juce_audio_processors/format_types/juce_LegacyAudioParameter.cpp>
#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3Common.h>]])
set(relativeIncludes_corrected [[
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/utility/juce_WindowsHooks.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <juce_audio_processors/format_types/juce_LegacyAudioParameter.cpp>
#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3Common.h>

#include "audio_engine/HostSampleRate.h"
#include "audio_engine/ParameterText.h"
#include "audio_engine/UntrustedText.h"
#include "deliverables/vst3/Vst3BlockSlicer.h"
#include "deliverables/vst3/Vst3SavedState.h"]])

# The wrapper's own Bypass switch read host text with the framework's whole-number reading,
# which is undefined for numbers beyond 32 bits (and overflows negating -2147483648 where it
# does not go through atoi); it reads text as our own switches do.
set(bypassTextRule_original [[
            ownedBypassParameter.reset (new AudioParameterBool ("byps", "Bypass", false));]])
set(bypassTextRule_corrected [[
            ownedBypassParameter.reset (new AudioParameterBool ("byps", "Bypass", false,
                                                                withSafeTextReading (AudioParameterBoolAttributes())));]])

# A host's NaN for a parameter, in a block's parameter changes or through setParamNormalized,
# was stored as it came (the clamp lets NaN through) and silenced the output, for good when
# it hit Movement. A NaN means nothing: the parameter keeps its value, and the host reads
# that back. Infinities are still clamped to the range.
set(nanFromProcessing_original [[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
        return;]])
set(nanFromProcessing_corrected [[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (std::isnan (newValue) || param.getValue() == newValue)
        return;]])

set(nanFromController_original [[
        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);]])
set(nanFromController_corrected [[
        bool setNormalized (Vst::ParamValue v) override
        {
            if (std::isnan (v))
                return false;

            v = jlimit (0.0, 1.0, v);]])

# A host's text for a value became a string unchecked, unpaired surrogates and all, and text
# reading as NaN ("nan", "-nan") was answered as a valid value, NaN. Text that is not UTF-16
# and text that is not a number are refused: the host is told the text means nothing.
set(textToValue_original [[
            if (! LegacyAudioParameter::isLegacy (&param))
            {
                outValueNormalized = param.getValueForText (getStringFromVstTChars (text));
                return true;
            }

            return false;]])
set(textToValue_corrected [[
            if (LegacyAudioParameter::isLegacy (&param))
                return false;

            if (const auto string = readUntrustedUtf16 (reinterpret_cast<const char16_t*> (text)))
            {
                if (const auto value = normalisedValueForText (param, *string))
                {
                    outValueNormalized = *value;
                    return true;
                }
            }

            return false;]])

# The same for a program name (only a processor with several programs has this parameter).
set(textToProgram_original [[
            auto paramValueString = getStringFromVstTChars (text);
            auto n = owner.getNumPrograms();

            for (int i = 0; i < n; ++i)
            {
                if (paramValueString == owner.getProgramName (i))]])
set(textToProgram_corrected [[
            const auto paramValueString = readUntrustedUtf16 (reinterpret_cast<const char16_t*> (text));

            if (! paramValueString.has_value())
                return false;

            auto n = owner.getNumPrograms();

            for (int i = 0; i < n; ++i)
            {
                if (*paramValueString == owner.getProgramName (i))]])

# Names a host writes into a 128-unit buffer (the track's name, its own name, its context
# menu's items) were read up to a terminator the host may never have written, and through
# unpaired surrogates. They are read within the buffer; a name that is not text is empty.
set(trackName_original [[
                    Vst::String128 channelName;
                    if (list->getString (Vst::ChannelContext::kChannelNameKey, channelName, sizeof (channelName)) == kResultTrue)
                        trackProperties.name = toString (channelName);]])
set(trackName_corrected [[
                    Vst::String128 channelName {};
                    if (list->getString (Vst::ChannelContext::kChannelNameKey, channelName, sizeof (channelName)) == kResultTrue)
                        trackProperties.name = readUntrustedUtf16 (reinterpret_cast<const char16_t*> (channelName), std::size (channelName)).value_or (String());]])

set(hostName_original [[
        Vst::String128 name;

        if (host->getName (name) != kResultOk)
            return false;

        const auto hostName = toString (name);]])
set(hostName_corrected [[
        Vst::String128 name {};

        if (host->getName (name) != kResultOk)
            return false;

        const auto hostName = readUntrustedUtf16 (reinterpret_cast<const char16_t*> (name), std::size (name)).value_or (String());]])

set(menuGroupName_original [[
                    menuStack.push_back ({ PopupMenu{},
                                           toString (item.name),]])
set(menuGroupName_corrected [[
                    menuStack.push_back ({ PopupMenu{},
                                           readUntrustedUtf16 (reinterpret_cast<const char16_t*> (item.name), std::size (item.name)).value_or (String()),]])

set(menuItemName_original [[
                    menuStack.back().menu.addItem (toString (item.name),]])
set(menuItemName_corrected [[
                    menuStack.back().menu.addItem (readUntrustedUtf16 (reinterpret_cast<const char16_t*> (item.name), std::size (item.name)).value_or (String()),]])

# Restoring state. The wrapper took the size of its private trailer from the blob itself and
# subtracted it unchecked, so a forged trailer handed the processor a size beyond the data
# and the framework's tree reader bytes outside it; it found the trailer's mark by reading
# the blob's last bytes as UTF-8, which steps past the end on a cut-off sequence; it applied
# its bypass before the processor had looked at the blob; and it answered setState with
# success whatever the processor made of the blob. Now Vst3SavedState checks the trailer
# against the blob's size and takes only the private data the wrapper writes (anything else
# refuses the blob), the bypass is applied only once the processor has restored its part,
# and setState answers kResultFalse for a blob the processor refused, which changes nothing.
set(privateBypass_original [[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
            }
        }
    }]])
set(privateBypass_corrected [[
    void setJucePrivateBypass (bool shouldBeBypassed)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
                setBypassed (shouldBeBypassed);
        }
    }]])

set(stateTrailer_original [[
    void setStateInformation (const void* data, int sizeAsInt)
    {
        bool unusedState = false;
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        const ScopedValueSetter<bool> scope (flagToSet, true);

        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
    }]])
set(stateTrailer_corrected [[
    bool setStateInformation (const void* data, int sizeAsInt)
    {
        bool unusedState = false;
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        const ScopedValueSetter<bool> scope (flagToSet, true);

        const auto savedState = Vst3SavedState::read (data, (size_t) jmax (0, sizeAsInt));

        if (! savedState.has_value() || ! savedState->restoreProcessor (*pluginInstance))
            return false;

        if (const auto bypass = savedState->getBypass())
            setJucePrivateBypass (*bypass);

        return true;
    }]])

# Reading the state stream. The wrapper read a stream that offers its size chunk after chunk
# into the start of its buffer, so a host whose reads deliver a few bytes each (as IBStream
# allows) lost the state; it took a read's count as it came, so a negative count sized an
# allocation; and it buffered a stream of unknown size to its end before looking at it.
# Vst3SavedState::readStream gathers short reads, refuses a count no read can have, and stops
# one byte beyond the largest state the module accepts; the quirks for particular hosts stay
# as they were. A stream that cannot be read, or holds nothing, answers kResultFalse, and so
# does a blob the processor refuses, which changes nothing.
set(stateStream_original [[
    void loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return;
       #endif
        setStateInformation (data, size);
    }

    bool readFromMemoryStream (IBStream* state)
    {
        FUnknownPtr<ISizeableStream> s (state);
        Steinberg::int64 size = 0;

        if (s != nullptr
             && s->getStreamSize (size) == kResultOk
             && size > 0
             && size < 1024 * 1024 * 100) // (some hosts seem to return junk for the size)
        {
            MemoryBlock block (static_cast<size_t> (size));

            // turns out that Cubase 9 might give you the incorrect stream size :-(
            Steinberg::int32 bytesRead = 1;
            int len;

            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;

            if (len == 0)
                return false;

            block.setSize (static_cast<size_t> (len));

            // Adobe Audition CS6 hack to avoid trying to use corrupted streams:
            if (getHostType().isAdobeAudition())
                if (block.getSize() >= 5 && memcmp (block.getData(), "VC2!E", 5) == 0)
                    return false;

            loadStateData (block.getData(), (int) block.getSize());
            return true;
        }

        return false;
    }

    bool readFromUnknownStream (IBStream* state)
    {
        MemoryOutputStream allData;

        {
            const size_t bytesPerBlock = 4096;
            HeapBlock<char> buffer (bytesPerBlock);

            for (;;)
            {
                Steinberg::int32 bytesRead = 0;
                auto status = state->read (buffer, (Steinberg::int32) bytesPerBlock, &bytesRead);

                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
            }
        }

        const size_t dataSize = allData.getDataSize();

        if (dataSize <= 0 || dataSize >= 0x7fffffff)
            return false;

        loadStateData (allData.getData(), (int) dataSize);
        return true;
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        // The VST3 spec requires that this function is called from the UI thread.
        // If this assertion fires, your host is misbehaving!
        assertHostMessageThread();

        if (state == nullptr)
            return kInvalidArgument;

        FUnknownPtr<IBStream> stateRefHolder (state); // just in case the caller hasn't properly ref-counted the stream object

        if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
        {
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
        }

        return kResultFalse;
    }]])
set(stateStream_corrected [[
    bool loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return true;
       #endif
        return setStateInformation (data, size);
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        // The VST3 spec requires that this function is called from the UI thread.
        // If this assertion fires, your host is misbehaving!
        assertHostMessageThread();

        if (state == nullptr)
            return kInvalidArgument;

        FUnknownPtr<IBStream> stateRefHolder (state); // just in case the caller hasn't properly ref-counted the stream object

        if (state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return kResultFalse;

        // Fruity Loops' stream is read as one of unknown size.
        FUnknownPtr<ISizeableStream> sizeable (state);
        Steinberg::int64 size = 0;
        const auto isSized = ! getHostType().isFruityLoops()
                          && sizeable != nullptr
                          && sizeable->getStreamSize (size) == kResultOk
                          && size > 0;

        // Wavelab's reads may fail and still deliver.
        const auto block = Vst3SavedState::readStream (*state, isSized ? size : 0, getHostType().isWavelab());

        if (! block.has_value() || block->isEmpty())
            return kResultFalse;

        // Adobe Audition CS6 hack to avoid trying to use corrupted streams:
        if (isSized && getHostType().isAdobeAudition())
            if (block->getSize() >= 5 && memcmp (block->getData(), "VC2!E", 5) == 0)
                return kResultFalse;

        return loadStateData (block->getData(), (int) block->getSize()) ? kResultTrue : kResultFalse;
    }]])

# Processing. A host may send a block longer than the longest it announced in
# setupProcessing (or any block after announcing none), and the wrapper copied every block
# through its buffers of the announced length: a write past their end. The wrapper prepares
# for the length Vst3BlockSlicer gives (the announced one within bounds, 1024 for none) and
# takes a longer block in slices of that length, each as the host's block seen from one
# sample on, with the process context moved on to that sample; the block's parameter changes
# apply at its start, as before. A block of fewer than no samples, or with counts of buses or
# channels below zero or bus lists missing for their counts (the framework read past them),
# is refused untouched, and a sample rate that is not finite or not positive is refused as
# setupProcessing's failure.
set(negativeBlock_original [[
        if ((processSetup.symbolicSampleSize == Vst::kSample64) != pluginInstance->isUsingDoublePrecision())
            return kResultFalse;]])
set(negativeBlock_corrected [[
        if ((processSetup.symbolicSampleSize == Vst::kSample64) != pluginInstance->isUsingDoublePrecision())
            return kResultFalse;

        const auto hasNegativeChannelCount = [] (const Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses)
        {
            return std::any_of (buses, buses + numBuses, [] (const auto& bus) { return bus.numChannels < 0; });
        };

        if (data.numSamples < 0
            || data.numInputs < 0 || (data.numInputs > 0 && data.inputs == nullptr)
            || data.numOutputs < 0 || (data.numOutputs > 0 && data.outputs == nullptr)
            || hasNegativeChannelCount (data.inputs, data.numInputs)
            || hasNegativeChannelCount (data.outputs, data.numOutputs))
            return kResultFalse;]])

set(unusableSampleRate_original [[
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;]])
set(unusableSampleRate_corrected [[
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;

        if (! isUsableHostSampleRate (newSetup.sampleRate))
            return kResultFalse;]])

set(preparedLength_original [[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();
]])
set(preparedLength_corrected [[
    void preparePlugin (double sampleRate, int announcedBufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();
        const auto bufferSize = Vst3BlockSlicer::getPreparedLength (announcedBufferSize);
]])

set(slicerPrepared_original [[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);]])
set(slicerPrepared_corrected [[
        prepareBuffers (bufferSize);
    }

    void prepareBuffers (int bufferSize)
    {
        bufferMapper.updateFromProcessor (getPluginInstance());
        bufferMapper.prepare (bufferSize);

        const auto mostChannels = [] (const std::vector<DynamicChannelMapping>& map)
        {
            return std::accumulate (map.begin(), map.end(), 0, [] (int most, const auto& bus) { return jmax (most, (int) bus.size()); });
        };

        blockSlicer.prepare (bufferSize,
                             (int) bufferMapper.getInputMap().size(),
                             (int) bufferMapper.getOutputMap().size(),
                             jmax (mostChannels (bufferMapper.getInputMap()), mostChannels (bufferMapper.getOutputMap())));]])

# The wrapper's buffers followed the buses only when it was activated, so a block after the
# buses had grown (a host processing without activating again) was written past their
# channels. They follow every change of the buses now.
set(buffersFollowBuses_original [[
            if (! pluginInstance->setBusesLayoutWithoutEnabling (requestedLayout))
                return kResultFalse;

            bufferMapper.updateFromProcessor (*pluginInstance);
            return kResultTrue;]])
set(buffersFollowBuses_corrected [[
            if (! pluginInstance->setBusesLayoutWithoutEnabling (requestedLayout))
                return kResultFalse;

            prepareBuffers (Vst3BlockSlicer::getPreparedLength (processSetup.maxSamplesPerBlock));
            return kResultTrue;]])

set(buffersFollowNextBestBuses_original [[
        if (pluginInstance->setBusesLayoutWithoutEnabling (nextBest))
            bufferMapper.updateFromProcessor (*pluginInstance);]])
set(buffersFollowNextBestBuses_corrected [[
        if (pluginInstance->setBusesLayoutWithoutEnabling (nextBest))
            prepareBuffers (Vst3BlockSlicer::getPreparedLength (processSetup.maxSamplesPerBlock));]])

set(slicedBlocks_original [[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {]])
set(slicedBlocks_corrected [[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        const auto sliceLength = blockSlicer.getPreparedLength();

        // Before the wrapper has prepared (a host processing before initialising), as before.
        if (data.numSamples <= sliceLength || sliceLength <= 0)
        {
            processAudioSlice<FloatType> (data);
            return;
        }

        // Whether the buses fit is decided once for the block, as for a block of legal length.
        const auto fits = [] (Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses, const std::vector<DynamicChannelMapping>& map)
        {
            return validateLayouts<FloatType> (buses, buses + countValidBuses<FloatType> (buses, numBuses), map);
        };

        const auto inputsFit  = fits (data.inputs,  data.numInputs,  bufferMapper.getInputMap());
        const auto outputsFit = fits (data.outputs, data.numOutputs, bufferMapper.getOutputMap());

        for (int start = 0;; start += sliceLength)
        {
            processAudioSlice<FloatType> (blockSlicer.getSlice<FloatType> (data, start, inputsFit, outputsFit));

            if (data.numSamples - start <= sliceLength)
                break;

            Vst3BlockSlicer::advance (processContext, sliceLength);
        }

        if (! outputsFit)
            Vst3BlockSlicer::clearOutputs<FloatType> (data);
    }

    template <typename FloatType>
    void processAudioSlice (Vst::ProcessData& data)
    {]])

set(slicerMember_original [[
    MidiBuffer midiBuffer;
    ClientBufferMapper bufferMapper;
]])
set(slicerMember_corrected [[
    MidiBuffer midiBuffer;
    ClientBufferMapper bufferMapper;
    Vst3BlockSlicer blockSlicer;
]])

# Indexes and sizes from the host. The SDK's parameter container indexes its vector with
# at(), so getParameterInfo with an index out of range threw through the host; a unit index
# of the lowest 32-bit number overflowed; getUnitByBus answered the root unit for any bus,
# and the bus calls took any direction that is not the input as the output. Each answers
# failure now for what the plug-in does not have.
set(parameterInfoIndex_original [[
    //==============================================================================
    tresult PLUGIN_API getMidiControllerAssignment]])
set(parameterInfoIndex_corrected [[
    //==============================================================================
    tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Vst::ParameterInfo& info) override
    {
        if (! isPositiveAndBelow (paramIndex, parameters.getParameterCount()))
            return kResultFalse;

        return EditController::getParameterInfo (paramIndex, info);
    }

    // A NaN names no value.
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID tag, Vst::ParamValue valueNormalized, Vst::String128 string) override
    {
        if (std::isnan (valueNormalized))
            return kResultFalse;

        return EditController::getParamStringByValue (tag, valueNormalized, string);
    }

    //==============================================================================
    tresult PLUGIN_API getMidiControllerAssignment]])

set(unitIndex_original [[
        if (auto* group = parameterGroups[unitIndex - 1])]])
set(unitIndex_corrected [[
        if (auto* group = unitIndex > 0 ? parameterGroups[unitIndex - 1] : nullptr)]])

set(unitByBus_original [[
    tresult PLUGIN_API getUnitByBus (Vst::MediaType, Vst::BusDirection, Steinberg::int32, Steinberg::int32, Vst::UnitID& unitId) override
    {
        unitId = Vst::kRootUnitId;
        return kResultOk;
    }]])
set(unitByBus_corrected [[
    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, Steinberg::int32 busIndex,
                                     Steinberg::int32 channel, Vst::UnitID& unitId) override
    {
        const auto isInput = (dir == Vst::kInput);

        const auto hasChannel = [&]
        {
            if (dir != Vst::kInput && dir != Vst::kOutput)
                return false;

            if (type == Vst::kAudio)
            {
                auto* bus = audioProcessor->getBus (isInput, busIndex);
                return bus != nullptr && isPositiveAndBelow (channel, bus->getLastEnabledLayout().size());
            }

            // A MIDI bus has its 16 channels.
            return type == Vst::kEvent
                && busIndex == 0
                && isPositiveAndBelow (channel, 16)
                && (isInput ? JucePlugin_WantsMidiInput != 0 : JucePlugin_ProducesMidiOutput != 0);
        }();

        if (! hasChannel)
            return kResultFalse;

        unitId = Vst::kRootUnitId;
        return kResultOk;
    }]])

set(busCountDirection_original [[
        if (type == Vst::kAudio)
            return getNumAudioBuses (dir == Vst::kInput);]])
set(busCountDirection_corrected [[
        if (dir != Vst::kInput && dir != Vst::kOutput)
            return 0;

        if (type == Vst::kAudio)
            return getNumAudioBuses (dir == Vst::kInput);]])

set(busInfoDirection_original [[
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir,
                                   Steinberg::int32 index, Vst::BusInfo& info) override
    {]])
set(busInfoDirection_corrected [[
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir,
                                   Steinberg::int32 index, Vst::BusInfo& info) override
    {
        if (dir != Vst::kInput && dir != Vst::kOutput)
        {
            zerostruct (info);
            return kResultFalse;
        }
]])

set(activateBusDirection_original [[
        // The host is misbehaving! The plugin must be deactivated before setting new arrangements.
        jassert (! active);
]])
set(activateBusDirection_corrected [[
        // The host is misbehaving! The plugin must be deactivated before setting new arrangements.
        jassert (! active);

        if (dir != Vst::kInput && dir != Vst::kOutput)
            return kResultFalse;
]])

set(busArrangementDirection_original [[
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, Steinberg::int32 index, Vst::SpeakerArrangement& arr) override
    {]])
set(busArrangementDirection_corrected [[
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, Steinberg::int32 index, Vst::SpeakerArrangement& arr) override
    {
        if (dir != Vst::kInput && dir != Vst::kOutput)
            return kResultFalse;
]])

# The factory took a class index unchecked (a read outside its list of classes) and copied
# the interface id a host asked createInstance for before looking whether there was one.
set(classInfoUnicodeIndex_original [[
        if (info != nullptr)
        {
            if (auto& entry = classes[(size_t) index])
            {
                memcpy (info, &entry->infoW, sizeof (PClassInfoW));]])
set(classInfoUnicodeIndex_corrected [[
        if (info != nullptr)
        {
            if (auto* entry = isPositiveAndBelow (index, (Steinberg::int32) classes.size()) ? classes[(size_t) index].get() : nullptr)
            {
                memcpy (info, &entry->infoW, sizeof (PClassInfoW));]])

set(classInfoIndex_original [[
            zerostruct (*info);

            if (auto& entry = classes[(size_t) index])]])
set(classInfoIndex_corrected [[
            zerostruct (*info);

            if (auto* entry = isPositiveAndBelow (index, (Steinberg::int32) classes.size()) ? classes[(size_t) index].get() : nullptr)]])

set(createInstanceArguments_original [[
        *obj = nullptr;

        TUID tuid;
        memcpy (tuid, sourceIid, sizeof (TUID));]])
set(createInstanceArguments_corrected [[
        if (obj == nullptr || cid == nullptr || sourceIid == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        TUID tuid;
        memcpy (tuid, sourceIid, sizeof (TUID));]])

# The framework reads an arrangement speaker by speaker and negates the 64-bit number of a
# speaker it does not know, which for the top bit is the lowest 64-bit number. An
# arrangement naming a speaker VST3 does not define (above kSpeakerBrr; all bits set, say),
# a negative count or a missing list is refused before anything is read, and more buses than
# the processor has are refused too (the framework answered `false`, which is kResultOk).
# Arrangements of defined speakers go on as before: those the processor cannot take
# (anything but mono or stereo) are refused after the framework has moved the buses to the
# nearest layout it takes.
set(arrangementBits_original [[
        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return false;]])
set(arrangementBits_corrected [[
        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return kResultFalse;

        if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
            return kResultFalse;

        const auto namesDefinedSpeakers = [] (Vst::SpeakerArrangement arrangement)
        {
            return (arrangement & ~((Vst::kSpeakerBrr << 1) - 1)) == 0;
        };

        if (! std::all_of (inputs, inputs + numIns, namesDefinedSpeakers)
            || ! std::all_of (outputs, outputs + numOuts, namesDefinedSpeakers))
            return kResultFalse;]])

# A NaN or a value beyond the range for a value's text: the framework wrote "nan" for NaN
# and converted a value beyond float's range to float, which is undefined. The text is our
# rule's: infinities and other values beyond the range name its nearer end (NaN is refused
# before, in getParamStringByValue).
set(valueText_original [[
            else
                toString128 (result, param.getText ((float) value, 128));]])
set(valueText_corrected [[
            else
                toString128 (result, textForNormalisedValue (param, value, 128).value_or (String()));]])

# A content scale factor beyond any display's (JUCE applied whatever came) scaled the editor
# past what the window system can draw: 1000 crashed it, as a huge size did, zero hung the
# layout, NaN gave a size of -1. A factor that is not a number from 0.25 to 8 is refused and
# the editor keeps its scale; displays use 1 to 5.
set(editorScaleFactor_original [=[
        tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override
        {
           #if ! JUCE_MAC]=])
set(editorScaleFactor_corrected [=[
        tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override
        {
           #if ! JUCE_MAC
            if (! (factor >= 0.25f && factor <= 8.0f))
                return kResultFalse;
]=])

# The editor's size. onSize took any rectangle, so a host's 100000 x 100000 reached the
# window system (whose image size overflowed) and coordinates near the 32-bit limits
# overflowed the width; checkSizeConstraint took widths in 32 bits and wrote the right and
# bottom edges past the limit. Both now go through getConstrainedRect: widths in 64 bits,
# the editor's limits and shape as checkSizeConstraint applied them, and the top left moved
# in only as far as the size needs to stay within 32 bits. Sizes the editor takes itself
# come back unchanged.
set(editorOnSize_original [[
        tresult PLUGIN_API onSize (ViewRect* newSize) override
        {
            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (*newSize);]])
set(editorOnSize_corrected [[
        tresult PLUGIN_API onSize (ViewRect* newSize) override
        {
            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (component != nullptr ? getConstrainedRect (*newSize) : *newSize);]])

set(editorSizeConstraint_original [[
        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && component != nullptr)
            {
                if (auto* editor = component->pluginEditor.get())
                {
                    if (canResize() == kResultFalse)
                    {
                        // Ableton Live will call checkSizeConstraint even if the view returns false
                        // from canResize. Set the out param to an appropriate size for the editor
                        // and return.
                        auto constrainedRect = component->getLocalArea (editor, editor->getLocalBounds())
                                                        .getSmallestIntegerContainer();

                        *rectToCheck = convertFromHostBounds (*rectToCheck);
                        rectToCheck->right  = rectToCheck->left + roundToInt (constrainedRect.getWidth());
                        rectToCheck->bottom = rectToCheck->top  + roundToInt (constrainedRect.getHeight());
                        *rectToCheck = convertToHostBounds (*rectToCheck);
                    }
                    else if (auto* constrainer = editor->getConstrainer())
                    {
                        *rectToCheck = convertFromHostBounds (*rectToCheck);

                        auto editorBounds = editor->getLocalArea (component.get(),
                                                                  Rectangle<int>::leftTopRightBottom (rectToCheck->left, rectToCheck->top,
                                                                                                      rectToCheck->right, rectToCheck->bottom).toFloat());
]])
set(editorSizeConstraint_corrected [[
        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && component != nullptr)
            {
                *rectToCheck = getConstrainedRect (*rectToCheck);
                return kResultTrue;
            }

            jassertfalse;
            return kResultFalse;
        }

        static void setSizeWithin32Bits (ViewRect& r, int width, int height)
        {
            r.left   = (Steinberg::int32) jmin ((int64) r.left, (int64) std::numeric_limits<Steinberg::int32>::max() - width);
            r.top    = (Steinberg::int32) jmin ((int64) r.top,  (int64) std::numeric_limits<Steinberg::int32>::max() - height);
            r.right  = r.left + width;
            r.bottom = r.top + height;
        }

        ViewRect getConstrainedRect (ViewRect hostRect)
        {
            auto* const rectToCheck = &hostRect;

            if (component != nullptr)
            {
                if (auto* editor = component->pluginEditor.get())
                {
                    if (canResize() == kResultFalse)
                    {
                        // Ableton Live will call checkSizeConstraint even if the view returns false
                        // from canResize. Set the out param to an appropriate size for the editor
                        // and return.
                        auto constrainedRect = component->getLocalArea (editor, editor->getLocalBounds())
                                                        .getSmallestIntegerContainer();

                        *rectToCheck = convertFromHostBounds (*rectToCheck);
                        setSizeWithin32Bits (*rectToCheck, roundToInt (constrainedRect.getWidth()), roundToInt (constrainedRect.getHeight()));
                        *rectToCheck = convertToHostBounds (*rectToCheck);
                    }
                    else if (auto* constrainer = editor->getConstrainer())
                    {
                        *rectToCheck = convertFromHostBounds (*rectToCheck);

                        auto editorBounds = editor->getLocalArea (component.get(),
                                                                  Rectangle<float> ((float) rectToCheck->left, (float) rectToCheck->top,
                                                                                    (float) ((int64) rectToCheck->right - rectToCheck->left),
                                                                                    (float) ((int64) rectToCheck->bottom - rectToCheck->top)));
]])

set(editorSizeConstraintEnd_original [[
                        auto constrainedRect = component->getLocalArea (editor, Rectangle<float> (width, height))
                                                  .getSmallestIntegerContainer();

                        rectToCheck->right  = rectToCheck->left + roundToInt (constrainedRect.getWidth());
                        rectToCheck->bottom = rectToCheck->top  + roundToInt (constrainedRect.getHeight());

                        *rectToCheck = convertToHostBounds (*rectToCheck);
                    }
                }

                return kResultTrue;
            }

            jassertfalse;
            return kResultFalse;
        }]])
set(editorSizeConstraintEnd_corrected [[
                        auto constrainedRect = component->getLocalArea (editor, Rectangle<float> (width, height))
                                                  .getSmallestIntegerContainer();

                        setSizeWithin32Bits (*rectToCheck, roundToInt (constrainedRect.getWidth()), roundToInt (constrainedRect.getHeight()));

                        *rectToCheck = convertToHostBounds (*rectToCheck);
                    }
                }
            }

            return hostRect;
        }]])

# ----------------------------------------------------------------------------------------------

# Writes the corrected copy of a framework file: each name after the two paths stands for a
# pair of variables, <name>_original and <name>_corrected. The framework's files have Windows
# line ends; the copy has Unix ones.
function(_torvanel_write_corrected_copy original corrected)
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")

    foreach(correction IN LISTS ARGN)
        set(from "${${correction}_original}")
        set(to "${${correction}_corrected}")
        string(FIND "${text}" "${from}" first)
        string(FIND "${text}" "${from}" last REVERSE)

        if(first EQUAL -1 OR NOT first EQUAL last)
            message(FATAL_ERROR "${original} does not hold the text the VST3 build corrects "
                                "(correction '${correction}') exactly once:\n${from}\n"
                                "Check whether this framework version still needs the correction.")
        endif()

        string(REPLACE "${from}" "${to}" text "${text}")
    endforeach()

    # Written through configure_file so an unchanged result keeps its time stamp.
    file(WRITE "${corrected}.new" "${text}")
    configure_file("${corrected}.new" "${corrected}" COPYONLY)
    file(REMOVE "${corrected}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
endfunction()

function(torvanel_correct_vst3_wrapper target)
    get_target_property(modulesPath juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set(correctedRoot "${CMAKE_CURRENT_BINARY_DIR}/corrected-juce")

    # The corrected header comes first on the module's include path.
    set(commonHeader "juce_audio_processors/format_types/juce_VST3Common.h")
    _torvanel_write_corrected_copy("${modulesPath}/${commonHeader}" "${correctedRoot}/${commonHeader}"
        channelMapping)
    target_include_directories(${target} BEFORE PRIVATE "${correctedRoot}")

    set(wrapper "juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    _torvanel_write_corrected_copy("${modulesPath}/${wrapper}" "${correctedRoot}/${wrapper}"
        relativeIncludes bypassTextRule nanFromProcessing nanFromController textToValue textToProgram
        trackName hostName menuGroupName menuItemName
        privateBypass stateTrailer stateStream
        negativeBlock unusableSampleRate preparedLength slicerPrepared slicedBlocks slicerMember
        buffersFollowBuses buffersFollowNextBestBuses
        parameterInfoIndex unitIndex unitByBus busCountDirection busInfoDirection activateBusDirection
        busArrangementDirection classInfoUnicodeIndex classInfoIndex createInstanceArguments
        arrangementBits valueText
        editorScaleFactor editorOnSize editorSizeConstraint editorSizeConstraintEnd)

    # The framework's VST3 wrapper target hands its module a source that only includes the
    # wrapper; the module compiles the corrected wrapper in its place.
    get_target_property(wrapperTarget juce::juce_audio_plugin_client_VST3 ALIASED_TARGET)
    get_target_property(wrapperSources ${wrapperTarget} INTERFACE_SOURCES)
    set(includingSource "${modulesPath}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    list(FIND wrapperSources "${includingSource}" position)

    if(position EQUAL -1)
        message(FATAL_ERROR "${wrapperTarget} no longer compiles ${includingSource}; "
                            "check how the VST3 wrapper reaches the module.")
    endif()

    list(REMOVE_AT wrapperSources ${position})
    list(INSERT wrapperSources ${position} "${correctedRoot}/${wrapper}")
    set_property(TARGET ${wrapperTarget} PROPERTY INTERFACE_SOURCES "${wrapperSources}")

    # What the corrected wrapper calls besides the shared code.
    target_sources(${target} PRIVATE
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst3/Vst3BlockSlicer.cpp"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst3/Vst3SavedState.cpp")
endfunction()
