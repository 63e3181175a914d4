#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TorvanelAudioProcessor;

namespace editor_internal
{
/** The energy display: analyses the processor's input and output streams and draws the
    low-frequency energy the effect adds. */
class MassDisplay final : public juce::Component
{
public:
    explicit MassDisplay (TorvanelAudioProcessor& processorToRead);

    /** One timer tick: drains the analysis tap and analyses what came in. */
    void pullAndAnalyse();

    void paint (juce::Graphics& g) override;

private:
    TorvanelAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MassDisplay)
};
} // namespace editor_internal
