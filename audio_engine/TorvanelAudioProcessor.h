#pragma once

#include "AnalysisTap.h"
#include "BassEngine.h"
#include "MeterLevels.h"

#include "preset_library/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The one processor class behind every deliverable. */
class TorvanelAudioProcessor final : public juce::AudioProcessor
{
public:
    TorvanelAudioProcessor();
    ~TorvanelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** setStateInformation, telling whether the blob was restored: when it returns false,
        nothing has changed. */
    bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // What the editor reads. The preset library copies the parameter tree when it is
    // built, so it must follow parameterState.
    juce::AudioProcessorValueTreeState parameterState;
    PresetLibrary presetLibrary;

private:
    // Audio callbacks only.
    BassEngine engine;

public:
    AnalysisTap analysisTap;
    MeterLevels meterLevels;

private:
    void smoothMeterLevel (std::atomic<float>& meterDb, float level, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvanelAudioProcessor)
};
