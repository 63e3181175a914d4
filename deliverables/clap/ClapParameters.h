#pragma once

#include <clap/ext/params.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace torvanel_clap
{
/** The processor's parameters as CLAP sees them: stable ids, plain values in each
    parameter's own range, and texts through the parameters themselves.

    The id is derived from the parameter's text identifier the way JUCE's VST3 wrapper
    numbers parameters, so it survives any reordering and matches the VST3 module.
*/
class ClapParameters final
{
public:
    explicit ClapParameters (juce::AudioProcessor& processor);

    uint32_t size() const noexcept { return (uint32_t) entries.size(); }

    bool getInfo (uint32_t index, clap_param_info& info) const;

    juce::AudioProcessorParameter* find (clap_id id) const noexcept;
    clap_id getId (int parameterIndex) const noexcept;

    double toPlain (const juce::AudioProcessorParameter& parameter, float normalised) const;
    float toNormalised (const juce::AudioProcessorParameter& parameter, double plain) const;

    bool getValue (clap_id id, double& plain) const;
    bool valueToText (clap_id id, double plain, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& plain) const;

    static clap_id makeId (const juce::String& parameterId);

private:
    struct Entry
    {
        clap_id id;
        juce::AudioProcessorParameter* parameter;
    };

    std::vector<Entry> entries;
};
} // namespace torvanel_clap
