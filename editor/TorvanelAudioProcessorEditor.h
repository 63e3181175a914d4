#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TorvanelAudioProcessor;

/** The plug-in window. */
class TorvanelAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TorvanelAudioProcessorEditor (TorvanelAudioProcessor& processorToEdit);
    ~TorvanelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvanelAudioProcessorEditor)
};
