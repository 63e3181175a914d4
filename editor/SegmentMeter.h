#pragma once

#include "CornerBackdrop.h"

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

    /** Makes the component opaque: paintParent then draws what lies behind its corners. */
    void setBackdrop (std::function<void (juce::Graphics&)> paintParent) { backdrop.set (std::move (paintParent)); }

private:
    TorvanelAudioProcessor& processorRef;
    bool isInput;

    CornerBackdrop backdrop { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentMeter)
};
} // namespace editor_internal
