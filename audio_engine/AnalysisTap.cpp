/*
 * Mixes each block's channels down to mono and writes the result into one of two ring buffers, one
 * for input and one for output. Each juce::AbstractFifo tracks read and write positions in its own
 * float array. pull later copies the same number of samples out of both, limited by whichever
 * holds fewer.
 */
#include "AnalysisTap.h"

#include <algorithm>

void AnalysisTap::pushInput (const juce::AudioBuffer<float>& buffer)
{
    pushMonoMix (buffer, inputFifo, inputSamples);
}

void AnalysisTap::pushOutput (const juce::AudioBuffer<float>& buffer)
{
    pushMonoMix (buffer, outputFifo, outputSamples);
}

void AnalysisTap::pushMonoMix (const juce::AudioBuffer<float>& buffer, juce::AbstractFifo& fifo, float* samples)
{
    const auto numSamples = buffer.getNumSamples();
    // The write is capped at the free space: for a 512-sample block with 300 free slots, only the
    // last 300 samples are written and the rest are dropped.
    const auto count = std::min (numSamples, fifo.getFreeSpace());

    if (count <= 0 || buffer.getNumChannels() <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (count, start1, size1, start2, size2);

    // When space is short, the newest samples of the block are the ones worth keeping.
    const auto offset = numSamples - count;
    const auto* left = buffer.getReadPointer (0, offset);
    // With one channel, both pointers read channel 0, so the mix equals that channel.
    const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0, offset);

    for (int i = 0; i < size1; ++i)
        samples[start1 + i] = (left[i] + right[i]) * 0.5f;

    // The second region wraps to the start of the array, while the source carries on after the
    // first size1 samples.
    for (int i = 0; i < size2; ++i)
        samples[start2 + i] = (left[size1 + i] + right[size1 + i]) * 0.5f;

    fifo.finishedWrite (size1 + size2);
}

int AnalysisTap::pull (float* inputDest, float* outputDest, int maxSamples)
{
    // If input has 700 samples ready, output has 500 and maxSamples is 1024, then 500 are taken
    // from each and the remaining 200 input samples wait for the next call.
    const auto count = std::min ({ inputFifo.getNumReady(), outputFifo.getNumReady(), maxSamples });

    if (count <= 0)
        return 0;

    const auto copyOut = [count] (juce::AbstractFifo& fifo, const float* samples, float* dest)
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (count, start1, size1, start2, size2);
        std::copy_n (samples + start1, size1, dest);
        std::copy_n (samples + start2, size2, dest + size1);
        fifo.finishedRead (size1 + size2);
    };

    copyOut (inputFifo, inputSamples, inputDest);
    copyOut (outputFifo, outputSamples, outputDest);
    return count;
}
