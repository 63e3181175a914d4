// The process context of a long block's slices: each slice carries the position of its first
// sample, as the same audio in blocks of the prepared length would. The processor reads no
// position, so this is seen here rather than through the module.

#include "deliverables/vst3/Vst3BlockSlicer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Context = Steinberg::Vst::ProcessContext;

Context playingAt120 (Steinberg::uint32 state)
{
    Context context {};
    context.state = state;
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    context.projectTimeSamples = 1000;
    context.continousTimeSamples = 2000;
    context.projectTimeMusic = 2.5;
    context.barPositionMusic = 0.0;
    context.systemTime = 5'000'000'000;
    return context;
}

TEST (Vst3BlockSlicer, MovesTheProcessContextOnToEachSlice)
{
    constexpr Steinberg::uint32 everything = Context::kPlaying | Context::kSystemTimeValid | Context::kContTimeValid
                                           | Context::kProjectTimeMusicValid | Context::kBarPositionValid
                                           | Context::kTempoValid | Context::kTimeSigValid;

    // Half a second at 120 bpm is one quarter note; a bar of 3/4 starts every 3.
    auto context = playingAt120 (everything);
    Vst3BlockSlicer::advance (context, 24000);
    EXPECT_EQ (context.projectTimeSamples, 25000);
    EXPECT_EQ (context.continousTimeSamples, 26000);
    EXPECT_DOUBLE_EQ (context.projectTimeMusic, 3.5);
    EXPECT_DOUBLE_EQ (context.barPositionMusic, 3.0);
    EXPECT_EQ (context.systemTime, 5'500'000'000);

    Vst3BlockSlicer::advance (context, 5 * 24000);
    EXPECT_DOUBLE_EQ (context.projectTimeMusic, 8.5);
    EXPECT_DOUBLE_EQ (context.barPositionMusic, 6.0);

    // What the host does not mark as valid stays as it came; the sample position always moves.
    auto bare = playingAt120 (Context::kPlaying);
    Vst3BlockSlicer::advance (bare, 24000);
    EXPECT_EQ (bare.projectTimeSamples, 25000);
    EXPECT_EQ (bare.continousTimeSamples, 2000);
    EXPECT_EQ (bare.projectTimeMusic, 2.5);
    EXPECT_EQ (bare.barPositionMusic, 0.0);
    EXPECT_EQ (bare.systemTime, 5'000'000'000);

    // A host's numbers at their limits move on without overflowing.
    auto extreme = playingAt120 (everything);
    extreme.projectTimeSamples = extreme.continousTimeSamples = extreme.systemTime = std::numeric_limits<Steinberg::int64>::max();
    extreme.tempo = std::numeric_limits<double>::quiet_NaN();
    extreme.timeSigDenominator = 0;
    Vst3BlockSlicer::advance (extreme, 24000);
    EXPECT_EQ (extreme.projectTimeSamples, std::numeric_limits<Steinberg::int64>::min() + 23999);

    for (const auto rate : { 0.0, -48000.0, 1.0e-300, std::numeric_limits<double>::quiet_NaN() })
    {
        auto odd = playingAt120 (everything);
        odd.sampleRate = rate;
        Vst3BlockSlicer::advance (odd, 1 << 20);
        EXPECT_EQ (odd.projectTimeSamples, 1000 + (1 << 20)) << rate;
        EXPECT_EQ (odd.systemTime, 5'000'000'000) << rate;
    }
}
} // namespace
