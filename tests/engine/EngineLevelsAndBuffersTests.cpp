// Buffer layouts, input conditioning, the level read-outs, reset and prepare.

#include "EngineTestSupport.h"
#include "audio_engine/BassEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

using namespace engine_test;

namespace
{
using Levels = std::array<std::uint32_t, 8>;

// Packs the eight read-outs as bitsOf values so that a single array comparison checks every level
// of both channels: indices 0 and 1 hold input RMS, 2 and 3 output RMS, 4 and 5 input peak, and 6
// and 7 output peak.
Levels levelsOf (const BassEngine& engine)
{
    Levels bits {};
    for (int ch = 0; ch < 2; ++ch)
    {
        bits[(std::size_t) ch + 0] = bitsOf (engine.getInputRms (ch));
        bits[(std::size_t) ch + 2] = bitsOf (engine.getOutputRms (ch));
        bits[(std::size_t) ch + 4] = bitsOf (engine.getInputPeak (ch));
        bits[(std::size_t) ch + 6] = bitsOf (engine.getOutputPeak (ch));
    }
    return bits;
}

/** A buffer whose channel c holds signal (c, sample index + offset). */
juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples, int offset = 0)
{
    // Every call builds the same three generators, so two buffers made with equal arguments hold
    // identical samples. Channel 0 gets seed-21 noise, channel 1 a 61 Hz sine, and channels 2 and
    // up seed-22 noise. The offset shifts the sample index, so block k made with offset k * 512
    // continues the same signal.
    const auto left = noise (21, 0.5f), right = sine (61.0, 48000.0, 0.7f), other = noise (22, 0.9f);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (ch == 0 ? left : ch == 1 ? right : other) (i + offset));
    return buffer;
}

::testing::AssertionResult sameChannel (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    // Samples are compared by their bitsOf values and the loop stops at the first difference. It
    // walks a's sample count, so b must have at least that many samples.
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (bitsOf (a.getSample (channelA, i)) != bitsOf (b.getSample (channelB, i)))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a.getSample (channelA, i) << " vs " << b.getSample (channelB, i);
    return ::testing::AssertionSuccess();
}

void process (BassEngine& engine, juce::AudioBuffer<float>& buffer, const EngineSettings& settings = {})
{
    // Each engine call runs under the same flush-to-zero mode, so two engines compared sample by
    // sample see identical arithmetic.
    juce::ScopedNoDenormals noDenormals;
    engine.process (buffer, settings);
}
} // namespace

TEST (EngineBuffers, EmptyBuffersChangeNothing)
{
    // The reference is fed the same first block, so both engines hold the same state before the
    // empty buffers reach only one of them.
    BassEngine engine, reference;
    engine.prepare (48000.0);
    reference.prepare (48000.0);

    auto first = makeBuffer (2, 480), firstAgain = makeBuffer (2, 480);
    process (engine, first);
    process (reference, firstAgain);
    const auto levelsBefore = levelsOf (engine);

    // Three empty shapes are covered: channels but no samples, samples but no channels, and
    // neither.
    juce::AudioBuffer<float> noChannels (0, 256), noSamples (2, 0), neither (0, 0);
    for (auto* empty : { &noChannels, &noSamples, &neither })
    {
        process (engine, *empty);
        // The read-outs keep the previous block's values rather than dropping to zero.
        EXPECT_EQ (levelsOf (engine), levelsBefore);
    }

    // No state moved either: the next block matches an engine that never saw them.
    auto next = makeBuffer (2, 480, 480), nextAgain = makeBuffer (2, 480, 480);
    // An offset of 480 carries on from where the first block ended.
    process (engine, next);
    process (reference, nextAgain);
    EXPECT_TRUE (sameChannel (next, 0, nextAgain, 0));
    EXPECT_TRUE (sameChannel (next, 1, nextAgain, 1));
    EXPECT_EQ (levelsOf (engine), levelsOf (reference));
}

TEST (EngineBuffers, MonoBufferRunsBothLanesFromChannelZero)
{
    EngineSettings monoOff;
    monoOff.monoLows = false;
    EngineSettings everything;
    // There are three variants: defaults, mono lows off, and drive together with kill trench.
    everything.drive = everything.killTrench = true;

    for (const auto& settings : { EngineSettings {}, monoOff, everything })
    {
        BassEngine mono, stereo;
        mono.prepare (48000.0);
        stereo.prepare (48000.0);

        for (int block = 0; block < 20; ++block)
        {
            // The mono buffer has only channel 0. The stereo buffer is a copy of it on both
            // channels, and a block offset of block * 512 makes the 20 blocks one continuous
            // signal.
            auto monoBuffer = makeBuffer (1, 512, block * 512);
            juce::AudioBuffer<float> stereoBuffer (2, 512);
            stereoBuffer.copyFrom (0, 0, monoBuffer, 0, 0, 512);
            stereoBuffer.copyFrom (1, 0, monoBuffer, 0, 0, 512);

            process (mono, monoBuffer, settings);
            process (stereo, stereoBuffer, settings);

            ASSERT_TRUE (sameChannel (monoBuffer, 0, stereoBuffer, 0)) << "block " << block;
            // Identical input channels must come out as identical output channels.
            ASSERT_TRUE (sameChannel (stereoBuffer, 1, stereoBuffer, 0));
            // The right lane's levels describe its own (unwritten) output, equal to the left.
            ASSERT_EQ (levelsOf (mono), levelsOf (stereo));
            // The mono engine reports right-channel levels equal to the left, even though its
            // buffer has no right channel to write.
            ASSERT_EQ (mono.getOutputRms (1), mono.getOutputRms (0));
            ASSERT_EQ (mono.getInputPeak (1), mono.getInputPeak (0));
        }
    }
}

TEST (EngineBuffers, ChannelsBeyondTheSecondAreLeftAlone)
{
    for (const int numChannels : { 3, 4 })
    {
        BassEngine wide, stereo;
        wide.prepare (48000.0);
        stereo.prepare (48000.0);

        auto wideBuffer = makeBuffer (numChannels, 1024);
        // This second buffer from the same arguments keeps the original samples that channels 2
        // and up must still hold afterwards.
        const auto untouched = makeBuffer (numChannels, 1024);
        auto stereoBuffer = makeBuffer (2, 1024);

        process (wide, wideBuffer);
        process (stereo, stereoBuffer);

        EXPECT_TRUE (sameChannel (wideBuffer, 0, stereoBuffer, 0));
        EXPECT_TRUE (sameChannel (wideBuffer, 1, stereoBuffer, 1));
        for (int ch = 2; ch < numChannels; ++ch)
            EXPECT_TRUE (sameChannel (wideBuffer, ch, untouched, ch)) << "channel " << ch;
        // The extra channels also leave the levels unchanged.
        EXPECT_EQ (levelsOf (wide), levelsOf (stereo));
    }
}

TEST (EngineLevels, InputIsConditionedBeforeItIsMeasuredOrProcessed)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { float raw, measured; };

    // NaN and the infinities condition to 0, and finite values beyond 16 in magnitude clamp to
    // ±16. A constant block's RMS and peak both equal its magnitude, so -20 reads 16 for both.
    for (const auto& c : { Case { std::numeric_limits<float>::quiet_NaN(), 0.0f }, Case { inf, 0.0f }, Case { -inf, 0.0f },
                           Case { 20.0f, 16.0f }, Case { -20.0f, 16.0f }, Case { 1.0e30f, 16.0f }, Case { -16.5f, 16.0f },
                           Case { 16.0f, 16.0f } })
    {
        SCOPED_TRACE (juce::String (c.raw));
        BassEngine engine, reference;
        engine.prepare (48000.0);
        reference.prepare (48000.0);

        // The raw value on the left; the right lane measures a plain 0.25 alongside it.
        juce::AudioBuffer<float> raw (2, 64), clean (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            raw.setSample (0, i, c.raw);
            // The reference only ever sees the conditioned values. Matching outputs therefore show
            // that the raw values reach the processing only after conditioning.
            clean.setSample (0, i, conditioned (c.raw));
            raw.setSample (1, i, 0.25f);
            clean.setSample (1, i, 0.25f);
        }

        process (engine, raw);
        process (reference, clean);

        EXPECT_EQ (engine.getInputRms (0), c.measured);
        EXPECT_EQ (engine.getInputPeak (0), c.measured);
        // The right channel's plain 0.25 reads back exactly, so the left channel's bad values do
        // not spill across.
        EXPECT_EQ (engine.getInputRms (1), 0.25f);
        EXPECT_EQ (engine.getInputPeak (1), 0.25f);
        EXPECT_TRUE (sameChannel (raw, 0, clean, 0));
        EXPECT_TRUE (sameChannel (raw, 1, clean, 1));
        EXPECT_EQ (levelsOf (engine), levelsOf (reference));
    }
}

TEST (EngineLevels, DescribeTheLastBlockPerChannel)
{
    BassEngine engine;
    engine.prepare (48000.0);

    // Neutral settings pass the input, so input and output levels agree exactly.
    auto settings = neutralSettings();
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    for (int i = 0; i < 256; ++i)
    {
        // Alternating ±0.5 squares to 0.25 on every sample, so both RMS and peak come to exactly
        // 0.5.
        buffer.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);
        buffer.setSample (1, i, i == 100 ? -0.75f : 0.0f);
    }

    process (engine, buffer, settings);

    EXPECT_EQ (engine.getInputRms (0), 0.5f);
    EXPECT_EQ (engine.getInputPeak (0), 0.5f);
    EXPECT_EQ (engine.getOutputRms (0), 0.5f);
    EXPECT_EQ (engine.getOutputPeak (0), 0.5f);
    // One -0.75 among 256 zeros gives RMS sqrt (0.5625 / 256), about 0.0469, and a peak of 0.75,
    // so the peak reads a magnitude.
    EXPECT_EQ (engine.getInputRms (1), std::sqrt (0.5625f / 256.0f));
    EXPECT_EQ (engine.getInputPeak (1), 0.75f);
    EXPECT_EQ (engine.getOutputPeak (1), 0.75f);

    // Channel indices outside 0..1 read the nearest channel.
    EXPECT_EQ (engine.getInputPeak (-3), engine.getInputPeak (0));
    EXPECT_EQ (engine.getInputPeak (7), engine.getInputPeak (1));
    EXPECT_EQ (engine.getOutputRms (2), engine.getOutputRms (1));

    // A later, quieter block replaces the levels rather than adding to them.
    buffer.clear();
    // After the clear, only one 0.125 at sample 3 of channel 0 remains, so channel 1 should read
    // zero.
    buffer.setSample (0, 3, 0.125f);
    process (engine, buffer, settings);
    EXPECT_EQ (engine.getInputPeak (0), 0.125f);
    EXPECT_EQ (engine.getInputPeak (1), 0.0f);
    EXPECT_EQ (engine.getOutputRms (1), 0.0f);
}

TEST (EngineLifecycle, ResetAndPrepareStartAfresh)
{
    struct Case { const char* name; double restartRate; bool prepareAgain; };

    // Reset is compared with a fresh engine at the same 48 kHz, and a second prepare at 96 kHz
    // with a fresh engine prepared at 96 kHz.
    for (const auto& c : { Case { "reset", 48000.0, false }, Case { "prepare at a new rate", 96000.0, true } })
    {
        SCOPED_TRACE (c.name);
        EngineSettings settings;
        settings.killTrench = true;
        settings.drive = true;

        BassEngine used;
        used.prepare (48000.0);
        // Fifty blocks with drive and kill trench on build up state, which must not leak past the
        // restart.
        for (int block = 0; block < 50; ++block)
        {
            auto buffer = makeBuffer (2, 480, block * 480);
            process (used, buffer, settings);
        }

        if (c.prepareAgain)
            used.prepare (c.restartRate);
        else
            used.reset();

        BassEngine fresh;
        fresh.prepare (c.restartRate);

        for (int block = 0; block < 50; ++block)
        {
            // Both engines get identical blocks starting at sample 77, a stretch the used engine
            // has already passed through once.
            auto a = makeBuffer (2, 480, 77 + block * 480), b = makeBuffer (2, 480, 77 + block * 480);
            process (used, a, settings);
            process (fresh, b, settings);
            ASSERT_TRUE (sameChannel (a, 0, b, 0)) << "block " << block;
            ASSERT_TRUE (sameChannel (a, 1, b, 1)) << "block " << block;
            ASSERT_EQ (levelsOf (used), levelsOf (fresh));
        }
    }
}

// One NaN block must not stay in the engine's state: NaN takes the parameter's default for
// its block, infinities clamp as any value beyond the range does, and an output level of +inf dB
// (an infinite gain) takes the default too.
TEST (EngineSettings, NonFiniteValuesLeaveNoTraceBeyondTheirBlock)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    using Field = float EngineSettings::*;
    // sent is the value put into the setting, and actsAs is the value the engine must behave as if
    // it had received. The member pointer lets a single table reach any float setting.
    struct Case { const char* name; Field field; float sent, actsAs; };

    const Case cases[] {
        { "depth", &EngineSettings::depth, nan, 0.45f },       { "depth", &EngineSettings::depth, inf, 1.0f },
        { "depth", &EngineSettings::depth, -inf, 0.0f },       { "weight", &EngineSettings::weight, nan, 0.35f },
        { "bite", &EngineSettings::bite, nan, 0.2f },          { "movement", &EngineSettings::movement, nan, 0.15f },
        { "movement", &EngineSettings::movement, inf, 1.0f },  { "mix", &EngineSettings::mix, nan, 1.0f },
        { "mix", &EngineSettings::mix, -inf, 0.0f },           { "outputDb", &EngineSettings::outputDb, nan, 0.0f },
        { "outputDb", &EngineSettings::outputDb, inf, 0.0f },  { "outputDb", &EngineSettings::outputDb, -inf, -1000.0f },
    };

    // Away from the defaults, so that a block at a default differs from its neighbours.
    EngineSettings playing;
    // Each value differs from its default, so if NaN fell back to the default the block would
    // differ from a block played with these settings.
    playing.depth = 0.8f;
    playing.weight = 0.6f;
    playing.bite = 0.5f;
    playing.movement = 0.7f;
    playing.mix = 0.9f;
    playing.outputDb = -3.0f;
    playing.killTrench = true;

    const auto signal = sine (49.0, 48000.0, 0.6f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.sent));
        BassEngine engine, reference;
        engine.prepare (48000.0);
        reference.prepare (48000.0);
        Recorder<BassEngine> sent (engine), actedOn (reference);

        auto sentSettings = playing, actedOnSettings = playing;
        sentSettings.*c.field = c.sent;
        actedOnSettings.*c.field = c.actsAs;

        for (int block = 0; block < 40; ++block)
        {
            // Only block 5 of the 40 carries the odd value. The 34 blocks after it would show any
            // state that value left behind.
            sent.run (block == 5 ? sentSettings : playing, 512, signal);
            actedOn.run (block == 5 ? actedOnSettings : playing, 512, signal);
        }

        // firstMismatch gives -1 when the two outputs agree on every sample.
        EXPECT_EQ (firstMismatch (sent.output, actedOn.output), -1);
        EXPECT_TRUE (std::all_of (sent.output.begin(), sent.output.end(), [] (float x) { return std::isfinite (x); }));
        // An output RMS above 0.01 shows the engine is not silent, so the matching outputs compare
        // real signal.
        EXPECT_GT (engine.getOutputRms (0), 0.01f);
    }
}
