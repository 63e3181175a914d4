#include "TorvanelAudioProcessorEditor.h"

#include "audio_engine/TorvanelAudioProcessor.h"

TorvanelAudioProcessorEditor::TorvanelAudioProcessorEditor (TorvanelAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
{
    setSize (1280, 720);
}

TorvanelAudioProcessorEditor::~TorvanelAudioProcessorEditor() = default;

void TorvanelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
