#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Carries the mono mix of each block's input and output from the audio thread to the
    editor's display: two lock-free single-producer, single-consumer FIFOs. What does not
    fit is dropped, keeping the newest samples of a block.
*/
class AnalysisTap
{
public:
    static constexpr int capacity = 65536;

    /** Audio thread: the block as the host delivered it, before processing. */
    void pushInput (const juce::AudioBuffer<float>& buffer);

    /** Audio thread: the same block after processing. */
    void pushOutput (const juce::AudioBuffer<float>& buffer);

    /** Message thread: copies the same number of samples, oldest first, out of both FIFOs
        into the two destinations (each holding maxSamples) and returns that number. */
    int pull (float* inputDest, float* outputDest, int maxSamples);

private:
    void pushMonoMix (const juce::AudioBuffer<float>& buffer, juce::AbstractFifo& fifo, float* samples);

    juce::AbstractFifo inputFifo { capacity };
    juce::AbstractFifo outputFifo { capacity };
    float inputSamples[capacity] {};
    float outputSamples[capacity] {};
};
