// Pitch tracking and the sub oscillator, observed on the engine's output: with only the
// sub layer switched on, output minus input is the sub oscillator.

#include "EngineTestSupport.h"
#include "audio_engine/BassEngine.h"
#include "model/ScalarBassModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

using namespace engine_test;

namespace
{
struct TrackedSine
{
    double inputHz;
    double subHz;

    friend void PrintTo (const TrackedSine& c, std::ostream* os) { *os << c.inputHz << " Hz in, " << c.subHz << " Hz sub"; }
};

class SubFollowsPitch : public ::testing::TestWithParam<TrackedSine> {};

double peakOf (const std::vector<float>& x, std::size_t from)
{
    double peak = 0.0;
    for (auto i = from; i < x.size(); ++i)
        peak = std::max (peak, (double) std::abs (x[i]));
    return peak;
}

/** A sine that turns into `after` at sample `switchAt`. */
Signal sineThen (double frequency, double sampleRate, std::int64_t switchAt, Signal after)
{
    return [=, before = sine (frequency, sampleRate)] (std::int64_t n) { return n < switchAt ? before (n) : after (n - switchAt); };
}

/** A square wave of a whole number of samples per period, starting with its high half. */
Signal square (int period, float amplitude = 0.5f)
{
    return [=] (std::int64_t n) { return (n % period) < period / 2 ? amplitude : -amplitude; };
}
} // namespace

TEST_P (SubFollowsPitch, RunsAnOctaveOrTwoBelowAndStaysInRange)
{
    const auto [inputHz, subHz] = GetParam();
    constexpr double rate = 48000.0;

    BassEngine engine;
    engine.prepare (rate);
    Recorder recorder (engine);
    recorder.run (subOnlySettings (true), 3 * (int) rate, sine (inputHz, rate));

    const auto subLayer = recorder.difference();
    EXPECT_NEAR (crossingFrequency (subLayer, rate, 1.0, 3.0), subHz, 0.05);
    // Full depth at full envelope: (1 x 0.33 + 0.13) x 1.
    EXPECT_NEAR (peakOf (subLayer, (std::size_t) rate), 0.46, 0.005);

    ScalarBassModel model;
    model.prepare (rate);
    Recorder (model).run (subOnlySettings (true), 3 * (int) rate, sine (inputHz, rate));
    EXPECT_NEAR (model.getSubFrequency (0), subHz, 0.01);
    // The glide stalls where its step rounds away, a hundredth of a hertz short at most.
    EXPECT_NEAR (model.getSmoothPitch (0), inputHz, 0.02);
}

INSTANTIATE_TEST_SUITE_P (SteadySines48k, SubFollowsPitch, ::testing::Values (
    TrackedSine { 100.0, 50.0 },   // halved once by follow
    TrackedSine { 200.0, 50.0 },   // 100, folded once more
    TrackedSine { 120.0, 30.0 },   // 60, folded once more
    TrackedSine { 40.0, 28.0 }),   // 20, held at the floor
    [] (const auto& sineInfo) { return "Sine" + std::to_string ((int) sineInfo.param.inputHz) + "Hz"; });

TEST (SubOscillator, RunsAt55HzWithFollowOff)
{
    struct Case { const char* name; bool prepared; double rate; double inputHz; };

    for (const auto& c : { Case { "100 Hz at 48 kHz", true, 48000.0, 100.0 },
                           Case { "40 Hz at 48 kHz", true, 48000.0, 40.0 },
                           Case { "unprepared runs at 44.1 kHz", false, 44100.0, 100.0 } })
    {
        SCOPED_TRACE (c.name);
        BassEngine engine;
        if (c.prepared)
            engine.prepare (c.rate);

        Recorder recorder (engine);
        recorder.run (subOnlySettings (false), (int) c.rate, sine (c.inputHz, c.rate));

        // No glide to wait for: right after a reset the pitch already is 55 Hz.
        EXPECT_NEAR (crossingFrequency (recorder.difference(), c.rate, 0.01, 1.0), 55.0, 0.01);
    }
}

TEST (SubOscillator, FallsToFloorWhenNoValidCrossingFor158Seconds)
{
    constexpr double rate = 48000.0;
    // Leave the 100 Hz sine at a positive peak, so its low band has no further upward crossing.
    constexpr std::int64_t switchAt = 150 * 480 + 120;

    struct Case { const char* name; Signal after; };

    for (const auto& c : { Case { "steady offset", [] (std::int64_t) { return 0.8f; } },
                           Case { "silence", [] (std::int64_t) { return 0.0f; } },
                           Case { "crossings at 400 per second", sine (400.0, rate, 1.2f) } })
    {
        SCOPED_TRACE (c.name);
        BassEngine engine;
        engine.prepare (rate);
        Recorder recorder (engine);
        recorder.run (subOnlySettings (true), (int) switchAt + 3 * (int) rate, sineThen (100.0, rate, switchAt, c.after));

        const auto subLayer = recorder.difference ((std::size_t) switchAt);
        EXPECT_NEAR (crossingFrequency (subLayer, rate, 0.9, 1.5), 50.0, 0.05) << "still holding the tracked pitch";
        EXPECT_NEAR (crossingFrequency (subLayer, rate, 1.75, 2.75), 28.0, 0.05) << "fallen back to 55 Hz, halved";
    }
}

TEST (PitchTracker, ConfidenceLastsAbout158SecondsAfterTheLastValidCrossing)
{
    constexpr double rate = 48000.0;
    constexpr std::int64_t switchAt = 150 * 480 + 120;

    ScalarBassModel model;
    model.prepare (rate);
    juce::ScopedNoDenormals noDenormals;

    const auto signal = sineThen (100.0, rate, switchAt, [] (std::int64_t) { return 0.8f; });
    std::int64_t lastValid = -1, expired = -1;

    for (std::int64_t n = 0; n < switchAt + 2 * (std::int64_t) rate && expired < 0; ++n)
    {
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, signal (n));
        buffer.setSample (1, 0, signal (n));
        model.process (buffer, subOnlySettings (true));

        if (model.getConfidence (0) == 1.0f)
            lastValid = n;
        else if (lastValid >= 0 && n > switchAt && model.getConfidence (0) < 0.03f)
            expired = n;
    }

    ASSERT_GT (lastValid, switchAt - 480);
    ASSERT_LT (lastValid, switchAt);
    EXPECT_NEAR ((double) (expired - lastValid) / rate, 0.45 * std::log (1.0 / 0.03), 0.001);
}

template <typename Processor>
class CrossingLimits : public ::testing::Test {};

struct ProcessorNames
{
    template <typename T>
    static std::string GetName (int) { return std::is_same_v<T, BassEngine> ? "BassEngine" : "ScalarBassModel"; }
};

using EngineAndModel = ::testing::Types<BassEngine, ScalarBassModel>;
TYPED_TEST_SUITE (CrossingLimits, EngineAndModel, ProcessorNames);

TYPED_TEST (CrossingLimits, FrequenciesOf25And220HzAreValid)
{
    // 44 kHz makes both limits whole periods: 1760 samples for 25 Hz, 200 for 220 Hz.
    constexpr double rate = 44000.0;
    constexpr int leadIn = 44000, gap = 2200;

    struct Case { int period; double subHz; };

    // A valid crossing takes over at once; an invalid one leaves the 100 Hz lead-in's pitch
    // (a 50 Hz sub) in place until its confidence runs out.
    for (const auto& c : { Case { 200, 55.0 },    // 220 Hz: halved 110, folded 55
                           Case { 199, 50.0 },    // 221.1 Hz: ignored
                           Case { 1760, 28.0 },   // 25 Hz: halved 12.5, floor
                           Case { 1761, 50.0 } }) // 24.99 Hz: ignored
    {
        SCOPED_TRACE ("period " + std::to_string (c.period));

        // Lead-in at 100 Hz, then a low stretch long enough that the first crossing of the
        // test square is invalid whatever its period, then the square itself.
        const auto signal = [lead = square (440), test = square (c.period)] (std::int64_t n) {
            return n < leadIn ? lead (n) : n < leadIn + gap ? -0.5f : test (n - leadIn - gap);
        };

        TypeParam processor;
        processor.prepare (rate);
        Recorder recorder (processor);
        recorder.run (subOnlySettings (true), leadIn + gap + (int) (0.6 * rate), signal);

        EXPECT_NEAR (crossingFrequency (recorder.difference (leadIn + gap), rate, 0.25, 0.6), c.subHz, 0.05);
    }
}

TEST (PitchTracker, ConfidenceOfExactlyThreePercentStillSelectsTrackedPitch)
{
    // At this rate the confidence decay lands on 0.03f exactly (found by search).
    constexpr double rate = 16300.0;
    constexpr std::int64_t switchAt = 100 * 163 + 41;
    const auto signal = sineThen (100.0, rate, switchAt, [] (std::int64_t) { return 0.8f; });
    const int length = (int) switchAt + 2 * (int) rate;

    ScalarBassModel model;
    model.prepare (rate);
    juce::ScopedNoDenormals noDenormals;

    std::vector<float> pitch;
    std::int64_t atThreshold = -1;

    for (std::int64_t n = 0; n < length; ++n)
    {
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, signal (n));
        buffer.setSample (1, 0, signal (n));
        model.process (buffer, subOnlySettings (true));
        pitch.push_back (model.getSmoothPitch (0));

        if (model.getConfidence (0) == 0.03f)
            atThreshold = n;
    }

    ASSERT_GT (atThreshold, switchAt) << "the decay no longer hits 0.03 exactly at this rate";
    ASSERT_GT (model.getRawPitch (0), 55.0f);
    const auto n = (std::size_t) atThreshold;
    EXPECT_GE (pitch[n], pitch[n - 1]) << "at 0.03 the target is still the tracked pitch";
    EXPECT_LT (pitch[n + 1], pitch[n]) << "below 0.03 it glides towards 55 Hz";

    // The engine must take the same branch on that sample.
    BassEngine engine;
    engine.prepare (rate);
    ScalarBassModel reference;
    reference.prepare (rate);
    Recorder engineRun (engine);
    Recorder modelRun (reference);
    engineRun.run (subOnlySettings (true), length, signal);
    modelRun.run (subOnlySettings (true), length, signal);
    EXPECT_EQ (firstMismatch (engineRun.output, modelRun.output), -1);
}
