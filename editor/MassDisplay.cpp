#include "MassDisplay.h"

#include "audio_engine/TorvanelAudioProcessor.h"

namespace editor_internal
{
MassDisplay::MassDisplay (TorvanelAudioProcessor& processorToRead) : processorRef (processorToRead) {}

void MassDisplay::pullAndAnalyse()
{
    juce::ignoreUnused (processorRef);
}

void MassDisplay::paint (juce::Graphics&) {}
} // namespace editor_internal
