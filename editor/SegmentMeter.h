#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TorvanelAudioProcessor;

namespace editor_internal
{
/** One level meter: reads the processor's published input or output levels when it paints. */
class SegmentMeter final : public juce::Component
{
public:
    SegmentMeter (TorvanelAudioProcessor& processorToRead, bool showsInput);

    void paint (juce::Graphics& g) override;

private:
    TorvanelAudioProcessor& processorRef;
    bool isInput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentMeter)
};
} // namespace editor_internal
