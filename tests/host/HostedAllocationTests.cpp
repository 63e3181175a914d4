// Heap allocations on the audio thread while the built VST3 module processes, counted through
// the whole call: JUCE's host side, the module's VST3 wrapper and the processor.

#include "HostedPlugin.h"
#include "ReferenceSignal.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
struct Layout
{
    const char* name;
    juce::AudioChannelSet channels;
    int blockLength;
};

// The host side allocates nothing per block after the first, so every count is the module's.
// A block longer than prepared for goes through the module in slices, allocating nothing.
TEST (HostedRealTimeSafety, ProcessingAllocatesNothingAfterTheFirstBlock)
{
    for (const auto& layout : { Layout { "stereo", juce::AudioChannelSet::stereo(), hostrender::blockSize },
                                Layout { "mono", juce::AudioChannelSet::mono(), hostrender::blockSize },
                                Layout { "stereo, blocks 8 times the prepared length", juce::AudioChannelSet::stereo(), 8 * hostrender::blockSize } })
    {
        SCOPED_TRACE (layout.name);
        juce::String error;
        auto instance = hostedplugin::load (error);
        ASSERT_NE (instance, nullptr) << error;

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.channels);
        buses.outputBuses.add (layout.channels);
        ASSERT_TRUE (instance->setBusesLayout (buses));
        instance->prepareToPlay (hostrender::sampleRate, hostrender::blockSize);

        const auto numChannels = layout.channels.size();
        const auto signal = hostrender::makeTestSignal (numChannels);
        const auto numBlocks = std::min (64, hostrender::numFrames / layout.blockLength);
        juce::AudioBuffer<float> buffer (numChannels, layout.blockLength);
        juce::MidiBuffer midi;
        std::vector<size_t> allocationsPerBlock;
        allocationsPerBlock.reserve (64);

        // A host calls process from its own audio thread, never the message thread.
        std::thread audioThread ([&]
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < layout.blockLength; ++i)
                        buffer.setSample (channel, i, signal[(size_t) ((block * layout.blockLength + i) * numChannels + channel)]);

                ScopedAllocationCounter counter;
                instance->processBlock (buffer, midi);
                allocationsPerBlock.push_back (counter.getCount());
            }
        });
        audioThread.join();
        instance->releaseResources();

        // The first block may set things up; every later one must allocate nothing.
        ASSERT_EQ (allocationsPerBlock.size(), (size_t) numBlocks);
        const std::vector<size_t> afterWarmUp (allocationsPerBlock.begin() + 1, allocationsPerBlock.end());
        EXPECT_EQ (afterWarmUp, std::vector<size_t> (afterWarmUp.size(), 0u));
    }
}
} // namespace
