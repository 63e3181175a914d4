#include "SegmentMeter.h"

#include "audio_engine/TorvanelAudioProcessor.h"

namespace editor_internal
{
SegmentMeter::SegmentMeter (TorvanelAudioProcessor& processorToRead, bool showsInput)
    : processorRef (processorToRead), isInput (showsInput)
{
}

void SegmentMeter::paint (juce::Graphics&)
{
    juce::ignoreUnused (processorRef, isInput);
}
} // namespace editor_internal
