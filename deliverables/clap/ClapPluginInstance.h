#pragma once

#include "ClapAbiAdditions.h"
#include "ClapEditorHost.h"
#include "ClapParameters.h"
#include "OutgoingParameterEvents.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace torvanel_clap
{
/** One CLAP plug-in instance: the processor made by createPluginFilter, driven through the
    CLAP plug-in record and its extensions.

    Host automation is applied the way JUCE's VST3 wrapper applies it: every parameter event
    of a block, in order, before the block is processed as a whole, so both modules render
    the same audio for the same automation. Changes that start in the editor travel back as
    output events with their gestures.
*/
class ClapPluginInstance final : private juce::AudioProcessorListener
{
public:
    explicit ClapPluginInstance (const clap_host* host);
    ~ClapPluginInstance() override;

    const clap_plugin* getPlugin() const noexcept { return &plugin; }

    static const clap_plugin_descriptor& getDescriptor();

private:
    static ClapPluginInstance& from (const clap_plugin* p) { return *static_cast<ClapPluginInstance*> (p->plugin_data); }

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process (const clap_process& data);
    const void* getExtension (const char* id) const;

    // clap.params
    void flush (const clap_input_events* in, const clap_output_events* out);
    void applyInputEvents (const clap_input_events* in);

    // clap.audio-ports and its configurations
    uint32_t getNumPorts() const;
    bool getPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const;
    static bool getConfig (uint32_t index, clap_audio_ports_config& config);
    bool selectConfig (clap_id configId);
    clap_id getCurrentConfig() const;
    static bool getConfigPortInfo (clap_id configId, uint32_t index, bool isInput, clap_audio_port_info& info);

    // clap.state
    bool saveState (const clap_ostream& stream);
    bool loadState (const clap_istream& stream);

    uint32_t getTailSamples() const;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void queueOutgoing (uint16_t type, int parameterIndex, double plainValue);

    const clap_host* host;
    const clap_host_params* hostParams = nullptr;
    clap_plugin plugin {};

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapEditorHost> editorHost;
    OutgoingParameterEvents outgoing;
    std::atomic<bool> flushRequested { false };
    bool attachedToRuntime = false;
    bool active = false;

    juce::AudioBuffer<float> ioBuffer;
    juce::MidiBuffer midi;
    std::array<float*, 2> channelPointers {};

    JUCE_DECLARE_NON_COPYABLE (ClapPluginInstance)
};
} // namespace torvanel_clap
