/*
 * Checks first that the counter sees allocations at all, then that processBlock makes none on the
 * calling thread across six buffer shapes and 40 rounds of parameter settings. The first test
 * guards the second: if the hooks counted nothing, a zero count would prove nothing.
 */
#include "AllocationCounter.h"

#include "audio_engine/TorvanelAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

TEST (AllocationCounter, SeesAllocations)
{
    ScopedAllocationCounter counter;
    auto value = std::make_unique<std::vector<int>> (100);
    // The unique_ptr's vector object and the vector's 100 ints are separate allocations, so at
    // least two.
    EXPECT_GE (counter.getCount(), 2u);
}

TEST (RealTimeSafety, ProcessBlockNeverAllocates)
{
    auto processor = std::make_unique<TorvanelAudioProcessor>();
    processor->setRateAndBufferSizeDetails (48000.0, 1024);
    processor->prepareToPlay (48000.0, 1024);

    // Every buffer shape and switch setting the audio thread can meet, prepared up front.
    std::vector<juce::AudioBuffer<float>> buffers;
    // Shapes cover more channels than stereo, a mono half block, an odd length, zero samples, zero
    // channels and a single sample; all stay within the 1024 samples prepared for.
    for (const auto& shape : { std::pair { 2, 1024 }, { 1, 512 }, { 3, 33 }, { 2, 0 }, { 0, 256 }, { 2, 1 } })
    {
        juce::AudioBuffer<float> buffer (shape.first, shape.second);
        for (int channel = 0; channel < shape.first; ++channel)
            for (int i = 0; i < shape.second; ++i)
                buffer.setSample (channel, i, (float) ((i * 37 + channel * 11) % 200 - 100) / 90.0f);
        // Only buffers with a channel and more than two samples get an infinite sample, so
        // non-finite input is exercised too.
        if (shape.first > 0 && shape.second > 2)
            buffer.setSample (0, 2, std::numeric_limits<float>::infinity());
        buffers.push_back (std::move (buffer));
    }

    juce::MidiBuffer midi;
    auto& parameters = processor->getParameters();

    for (int round = 0; round < 40; ++round)
    {
        // Parameter changes happen off the audio thread, as from a host or the editor.
        for (int index = 0; index < parameters.size(); ++index)
            parameters[index]->setValueNotifyingHost ((float) ((round + index) % 3) * 0.5f);

        for (auto& buffer : buffers)
        {
            // Built per block just around processBlock, so parameter changes and buffer setup are
            // not counted.
            ScopedAllocationCounter counter;
            processor->processBlock (buffer, midi);
            ASSERT_EQ (counter.getCount(), 0u) << "round " << round << ", " << buffer.getNumChannels()
                                               << " channels of " << buffer.getNumSamples() << " samples";
        }
    }
}
