/*
 * Exercises a two-stream FIFO that stores the mean of the first two channels of each pushed block,
 * keeps the newest samples that fit when space is short, and pulls the same count from both
 * streams. The fixture pushes one block to both streams, and pullAll trims its vectors to the
 * count that pull returns, so the expectations compare exactly the samples delivered.
 */
#include "audio_engine/AnalysisTap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The ring never holds more than capacity - 1 waiting samples; a pull asking for one more still
// returns this many.
constexpr int maxWaiting = AnalysisTap::capacity - 1;

/** A block whose channel c holds c * 1000 + sample index, so every value names its origin. */
juce::AudioBuffer<float> makeNumberedBlock (int numChannels, int numSamples, float firstValue = 0.0f)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (channel, i, firstValue + (float) (channel * 1000 + i));

    return block;
}

struct Pulled
{
    std::vector<float> input, output;
};

Pulled pullAll (AnalysisTap& tap, int maxSamples)
{
    // At least one element, so data() points at storage even when maxSamples is zero or negative.
    Pulled pulled { std::vector<float> ((size_t) std::max (maxSamples, 1)), std::vector<float> ((size_t) std::max (maxSamples, 1)) };
    const auto count = tap.pull (pulled.input.data(), pulled.output.data(), maxSamples);
    // Trimming to the returned count drops the unfilled tail, so vector comparisons see only what
    // was pulled.
    pulled.input.resize ((size_t) count);
    pulled.output.resize ((size_t) count);
    return pulled;
}

class AnalysisTapTest : public testing::Test
{
protected:
    std::unique_ptr<AnalysisTap> tap = std::make_unique<AnalysisTap>();

    void pushBoth (const juce::AudioBuffer<float>& block)
    {
        tap->pushInput (block);
        tap->pushOutput (block);
    }

    // Pushes count zeros on one channel to both streams, which moves both write positions by
    // count.
    int fillBoth (int count)
    {
        juce::AudioBuffer<float> filler (1, count);
        filler.clear();
        pushBoth (filler);
        return count;
    }
};
} // namespace

TEST_F (AnalysisTapTest, PushesTheMeanOfTheFirstTwoChannels)
{
    pushBoth (makeNumberedBlock (1, 4));
    auto pulled = pullAll (*tap, 16);
    EXPECT_EQ (pulled.input, (std::vector<float> { 0.0f, 1.0f, 2.0f, 3.0f })) << "one channel stands for both";

    // Channel 0 holds 0, 1 and channel 1 holds 1000, 1001, so the means are 500 and 501.
    pushBoth (makeNumberedBlock (3, 2));
    pulled = pullAll (*tap, 16);
    EXPECT_EQ (pulled.input, (std::vector<float> { 500.0f, 501.0f })) << "the third channel plays no part";
    EXPECT_EQ (pulled.output, pulled.input);
}

TEST_F (AnalysisTapTest, EmptyBlocksPushNothing)
{
    pushBoth (juce::AudioBuffer<float> (0, 256));
    pushBoth (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (pullAll (*tap, 4096).input.size(), 0u);
}

TEST_F (AnalysisTapTest, KeepsTheNewestSamplesWhenSpaceIsShort)
{
    // Leaves 300 free slots, so only the newest 300 of the 1000 samples (values 700 to 999) are
    // stored, starting at index maxWaiting - 300.
    fillBoth (maxWaiting - 300);
    pushBoth (makeNumberedBlock (1, 1000));

    std::vector<float> input (maxWaiting), output (maxWaiting);
    ASSERT_EQ (tap->pull (input.data(), output.data(), maxWaiting), maxWaiting);
    EXPECT_EQ (input[(size_t) maxWaiting - 300], 700.0f);
    EXPECT_EQ (input[(size_t) maxWaiting - 1], 999.0f);

    // A full FIFO takes nothing more.
    fillBoth (maxWaiting);
    // Values 1 to 10 are rejected, so the last sample pulled is still a zero from the filler and
    // the FIFO is empty afterwards.
    pushBoth (makeNumberedBlock (1, 10, 1.0f));
    ASSERT_EQ (tap->pull (input.data(), output.data(), maxWaiting), maxWaiting);
    EXPECT_EQ (input.back(), 0.0f);
    EXPECT_EQ (tap->pull (input.data(), output.data(), maxWaiting), 0);
}

TEST_F (AnalysisTapTest, BlocksOf512FillTheFifoWith127BlocksAndThe511NewestOfThe128th)
{
    for (int block = 0; block < 130; ++block)
        pushBoth (makeNumberedBlock (1, 512, (float) (block * 512)));

    // One slot more than can wait, to show that pull stops at maxWaiting.
    std::vector<float> input (maxWaiting + 1), output (maxWaiting + 1);
    ASSERT_EQ (tap->pull (input.data(), output.data(), maxWaiting + 1), maxWaiting);
    EXPECT_EQ (input[127 * 512 - 1], 127.0f * 512.0f - 1.0f);
    // With 127 whole blocks plus 511 samples filling the FIFO, capacity works out to 128 * 512;
    // blocks 129 and 130 find no space and are dropped.
    EXPECT_EQ (input[127 * 512], 127.0f * 512.0f + 1.0f) << "the oldest sample of the 128th block is dropped";
    EXPECT_EQ (input[(size_t) maxWaiting - 1], 128.0f * 512.0f - 1.0f);
}

TEST_F (AnalysisTapTest, WrapsAroundTheRingInOrder)
{
    // Move both positions close to the end of the ring, then push across it.
    const auto nearEnd = AnalysisTap::capacity - 5;
    fillBoth (nearEnd);
    std::vector<float> scratch ((size_t) nearEnd);
    // Pulling what was pushed leaves read and write positions five slots before the end, so the
    // next 12 samples cross the wrap. The one scratch buffer takes both streams because its
    // contents are discarded.
    ASSERT_EQ (tap->pull (scratch.data(), scratch.data(), nearEnd), nearEnd);

    // Two channels, i and 1000 + i, average to 500 + i.
    pushBoth (makeNumberedBlock (2, 12));
    const auto pulled = pullAll (*tap, 100);
    ASSERT_EQ (pulled.input.size(), 12u);

    for (size_t i = 0; i < pulled.input.size(); ++i)
        EXPECT_EQ (pulled.input[i], 500.0f + (float) i);
}

TEST_F (AnalysisTapTest, PullsTheSameCountFromBothStreams)
{
    tap->pushInput (makeNumberedBlock (1, 10));
    // A pull returns the smaller of the two streams' waiting counts, so nothing comes out while
    // one stream is empty.
    EXPECT_EQ (pullAll (*tap, 100).input.size(), 0u) << "the output stream is still empty";

    tap->pushOutput (makeNumberedBlock (1, 4, 50.0f));
    auto pulled = pullAll (*tap, 100);
    EXPECT_EQ (pulled.input, (std::vector<float> { 0.0f, 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (pulled.output, (std::vector<float> { 50.0f, 51.0f, 52.0f, 53.0f }));

    // The six input samples left over stay as an offset between the streams.
    tap->pushOutput (makeNumberedBlock (1, 6, 60.0f));
    // Input still holds 4 to 9 and output now holds 60 to 65; asking for 3 takes the first three
    // of each.
    pulled = pullAll (*tap, 3);
    EXPECT_EQ (pulled.input, (std::vector<float> { 4.0f, 5.0f, 6.0f }));
    EXPECT_EQ (pulled.output, (std::vector<float> { 60.0f, 61.0f, 62.0f }));
}

TEST_F (AnalysisTapTest, PullOfNothingChangesNothing)
{
    pushBoth (makeNumberedBlock (1, 3));

    for (const auto maxSamples : { 0, -1 })
    {
        float input = -1.0f, output = -1.0f;
        // Zero and negative requests return 0 and write nothing, and the three waiting samples
        // stay.
        EXPECT_EQ (tap->pull (&input, &output, maxSamples), 0);
        EXPECT_EQ (input, -1.0f);
    }

    EXPECT_EQ (pullAll (*tap, 10).input.size(), 3u);
}
