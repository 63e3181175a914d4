// Heap allocations on the audio thread while the built VST3 module processes, counted through
// the whole call: JUCE's host side, the module's VST3 wrapper and the processor.

#include "HostedPlugin.h"
#include "ReferenceSignal.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Layout
{
    const char* name;
    juce::AudioChannelSet channels;
};

// The host side allocates nothing per block after the first, so every count is the module's.
TEST (HostedRealTimeSafety, ProcessingAllocatesNothingAfterTheFirstBlock)
{
    for (const auto& layout : { Layout { "stereo", juce::AudioChannelSet::stereo() },
                                Layout { "mono", juce::AudioChannelSet::mono() } })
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
        juce::AudioBuffer<float> buffer (numChannels, hostrender::blockSize);
        juce::MidiBuffer midi;
        std::vector<size_t> allocationsPerBlock;
        allocationsPerBlock.reserve (64);

        // A host calls process from its own audio thread, never the message thread.
        std::thread audioThread ([&]
        {
            for (int block = 0; block < 64; ++block)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < hostrender::blockSize; ++i)
                        buffer.setSample (channel, i, signal[(size_t) ((block * hostrender::blockSize + i) * numChannels + channel)]);

                ScopedAllocationCounter counter;
                instance->processBlock (buffer, midi);
                allocationsPerBlock.push_back (counter.getCount());
            }
        });
        audioThread.join();
        instance->releaseResources();

        // The first block may set things up; every later one must allocate nothing.
        ASSERT_EQ (allocationsPerBlock.size(), 64u);
        const std::vector<size_t> afterWarmUp (allocationsPerBlock.begin() + 1, allocationsPerBlock.end());
        EXPECT_EQ (afterWarmUp, std::vector<size_t> (afterWarmUp.size(), 0u));
    }
}
} // namespace
