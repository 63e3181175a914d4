// The dry/processed blend, output trim, mono lows, drive and the 20 Hz high-pass.

#include "EngineTestSupport.h"
#include "audio_engine/BassEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine_test;

namespace
{
// NaN and infinity are shared by the injected specials and the trim cases.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** Noise with bass and, every so often, a value the engine has to condition. */
Signal roughInput (std::uint64_t seed)
{
    // At every n with n % 97 == 13, one of eight specials replaces the sample, stepping through
    // them in turn: n = 13 gives NaN and n = 110 gives +inf.
    return [bass = sine (70.0, 48000.0, 0.6f), hiss = noise (seed, 0.4f)] (std::int64_t n) {
        static constexpr float specials[] { nan, inf, -inf, 20.0f, -20.0f, 16.0f, -16.0f, 1.0e30f };
        if (n % 97 == 13)
            return specials[(n / 97) % 8];
        return bass (n) + hiss (n);
    };
}

// The settings are taken by value, so the change applies to a copy. Capture-free lambdas convert
// to the function pointer.
EngineSettings with (EngineSettings s, void (*change) (EngineSettings&))
{
    change (s);
    return s;
}

double rms (const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (auto i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    // This divides by the number of samples from index from onwards, so from must be below
    // x.size().
    return std::sqrt (sum / (double) (x.size() - from));
}
} // namespace

TEST (SignalPath, PassThroughCasesGiveConditionedInputTimesTrim)
{
    struct Case
    {
        const char* name;
        EngineSettings settings;
        bool prepared;
    };

    // Each case expects the output to be the conditioned input times the trim: mix at or below 0,
    // neutral settings, or an unprepared engine.
    auto dry = [] (EngineSettings s) { s.mix = 0.0f; return s; };
    auto trimmed = [] (EngineSettings s, float db) { s.outputDb = db; return s; };

    EngineSettings everythingOn;
    everythingOn.depth = everythingOn.weight = everythingOn.bite = everythingOn.movement = 1.0f;
    everythingOn.drive = true;

    const Case cases[] {
        { "dry, defaults", dry ({}), true },
        { "dry, everything on", dry (everythingOn), true },
        { "dry, follow off", dry (with ({}, [] (EngineSettings& s) { s.follow = false; })), true },
        { "mix below 0 counts as dry", with ({}, [] (EngineSettings& s) { s.mix = -1.0f; }), true },
        { "dry, -18 dB", trimmed (dry (everythingOn), -18.0f), true },
        { "dry, +12 dB", trimmed (dry ({}), 12.0f), true },
        { "dry, -99.9 dB", trimmed (dry ({}), -99.9f), true },
        { "neutral", neutralSettings(), true },
        { "neutral, follow off", with (neutralSettings(), [] (EngineSettings& s) { s.follow = false; }), true },
        { "neutral, -6 dB", trimmed (neutralSettings(), -6.0f), true },
        { "neutral, before prepare", neutralSettings(), false },
        { "neutral with kill trench, before prepare (identity high-pass)",
          with (neutralSettings(), [] (EngineSettings& s) { s.killTrench = true; }), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BassEngine engine;
        if (c.prepared)
            engine.prepare (48000.0);

        Recorder recorder (engine);
        recorder.run (c.settings, 24000, roughInput (3), 300);

        const float gain = juce::Decibels::decibelsToGain (c.settings.outputDb);
        int mismatches = 0;

        // Reporting stops after five mismatches so that one broken case does not flood the log.
        for (std::size_t i = 0; i < recorder.input.size() && mismatches < 5; ++i)
        {
            // The product is conditioned again, so +12 dB (about ×3.98) on an input of 16 clamps
            // back to 16, and a NaN input stays 0 after scaling.
            const float expected = conditioned (conditioned (recorder.input[i]) * gain);
            if (recorder.output[i] != expected)
            {
                ADD_FAILURE() << "sample " << i << ": input " << recorder.input[i] << ", output " << recorder.output[i]
                              << ", expected " << expected;
                ++mismatches;
            }
        }
    }
}

TEST (SignalPath, TrimAtOrBelowMinus100DbSilences)
{
    // -inf is included, and 100 dB down is the point from which the trim silences.
    for (const float db : { -100.0f, -100.5f, -120.0f, -1000.0f, -inf })
    {
        for (const bool killTrench : { false, true })
        {
            SCOPED_TRACE (juce::String (db) + (killTrench ? " dB with kill trench" : " dB"));
            EngineSettings settings;
            settings.outputDb = db;
            settings.killTrench = killTrench;
            settings.drive = true;

            BassEngine engine;
            engine.prepare (48000.0);
            Recorder recorder (engine);
            recorder.run (settings, 9600, roughInput (5));

            EXPECT_EQ (rms (recorder.output, 0), 0.0);
            EXPECT_EQ (engine.getOutputPeak (0), 0.0f);
            EXPECT_EQ (engine.getOutputRms (1), 0.0f);
            // A nonzero input peak shows the signal was measured, so the silence comes from the
            // trim and not from empty input.
            EXPECT_GT (engine.getInputPeak (0), 0.0f);
        }
    }
}

TEST (SignalPath, MonoLowsCancelsOppositeBassAndKeepsSharedBass)
{
    constexpr double rate = 48000.0;
    auto settings = neutralSettings();
    settings.monoLows = true;

    struct Case { const char* name; float rightSign; };

    for (const auto& c : { Case { "same bass both sides", 1.0f }, Case { "opposite bass", -1.0f } })
    {
        SCOPED_TRACE (c.name);
        BassEngine engine;
        engine.prepare (rate);

        const auto bass = sine (40.0, rate, 0.5f);
        // Each channel holds one second of samples at 48 kHz.
        juce::AudioBuffer<float> buffer (2, (int) rate);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, bass (i));
            buffer.setSample (1, i, c.rightSign * bass (i));
        }

        juce::AudioBuffer<float> input;
        input.makeCopyOf (buffer);
        engine.process (buffer, settings);

        if (c.rightSign > 0.0f)
        {
            // Both low bands agree, so the mono low band replaces each one exactly.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
        else
        {
            // Only what the 90 Hz one-pole lets through is removed: a 40 Hz side signal keeps
            // |1 - 1 / (1 + j r)| = r / sqrt (1 + r^2) of itself, r = 40 / 90.
            const double r = 40.0 / 90.0;
            // Only the second half, samples 24000 to 47999, is measured, which leaves the filter's
            // start-up out. With r = 0.444 the expected ratio is about 0.406.
            const double ratio = (double) buffer.getRMSLevel (0, 24000, 24000) / (double) input.getRMSLevel (0, 24000, 24000);
            EXPECT_NEAR (ratio, r / std::sqrt (1.0 + r * r), 0.005);
        }
    }
}

TEST (SignalPath, DriveBoundsTheProcessedSignal)
{
    EngineSettings settings;
    settings.drive = true;
    settings.depth = settings.weight = settings.bite = settings.movement = 1.0f;

    BassEngine engine;
    engine.prepare (48000.0);
    Recorder recorder (engine);
    // A 55 Hz sine of amplitude 12 drives the saturation hard, with every setting at its maximum.
    recorder.run (settings, 48000, [loud = sine (55.0, 48000.0, 12.0f)] (std::int64_t n) { return loud (n); });

    // The rational tanh peaks a hair above 1 at its clamp of 5.
    EXPECT_LE (engine.getOutputPeak (0), 1.00001f);
    // A peak above 0.99 shows the signal was pushed into the curve rather than just scaled down.
    EXPECT_GT (engine.getOutputPeak (0), 0.99f);
}

TEST (KillTrench, IsA24DbPerOctaveHighPassAt20Hz)
{
    constexpr double rate = 48000.0;
    auto settings = neutralSettings();
    settings.killTrench = true;

    for (const double frequency : { 5.0, 10.0, 20.0, 40.0, 200.0 })
    {
        SCOPED_TRACE (juce::String (frequency) + " Hz");
        BassEngine engine;
        engine.prepare (rate);
        Recorder recorder (engine);
        recorder.run (settings, 3 * (int) rate, sine (frequency, rate, 0.5f));

        // Two second-order Butterworth sections: |H|^2 = r^4 / (1 + r^4) each.
        const double r4 = std::pow (frequency / 20.0, 4.0);
        const double expectedDb = 2.0 * 10.0 * std::log10 (r4 / (1.0 + r4));
        // Only the last of the three seconds is compared, so the filter's settling time does not
        // count.
        const auto measuredDb = 20.0 * std::log10 (rms (recorder.output, 2 * (std::size_t) rate) / rms (recorder.input, 2 * (std::size_t) rate));

        EXPECT_NEAR (measuredDb, expectedDb, 0.1);
    }
}

TEST (KillTrench, RestartsFromRestWhenSwitchedBackOn)
{
    constexpr int stretch = 12000;
    auto on = neutralSettings();
    on.killTrench = true;
    const auto off = neutralSettings();
    // An offset keeps the filter's state large, so a stale state would show.
    const auto input = noise (9, 0.3f, 0.4f);
    // The shifted copy lets the fresh engine start at the same input samples that the toggled
    // run's third stretch receives.
    auto from = [&] (std::int64_t offset) -> Signal { return [=] (std::int64_t n) { return input (n + offset); }; };

    // On, off, on again: the third stretch is input samples 2s..3s.
    BassEngine toggled;
    toggled.prepare (48000.0);
    Recorder toggledRun (toggled);
    toggledRun.run (on, stretch, input);
    toggledRun.run (off, stretch, input);
    toggledRun.run (on, stretch, input);

    BassEngine fresh;
    fresh.prepare (48000.0);
    Recorder freshRun (fresh);
    freshRun.run (on, stretch, from (2 * stretch));

    // On throughout, fed the first and third stretches back to back.
    BassEngine continuous;
    continuous.prepare (48000.0);
    Recorder continuousRun (continuous);
    continuousRun.run (on, stretch, input);
    continuousRun.run (on, stretch, from (stretch));

    // This returns stretch number index, 12000 samples long, of a recorded vector.
    auto part = [] (const std::vector<float>& x, int index) {
        return std::vector<float> (x.begin() + index * stretch, x.begin() + (index + 1) * stretch);
    };

    EXPECT_EQ (firstMismatch (part (toggledRun.output, 1), part (toggledRun.input, 1)), -1) << "switched off, the high-pass is bypassed";
    EXPECT_EQ (firstMismatch (part (toggledRun.output, 2), freshRun.output), -1) << "switched back on, it starts from zero state";
    // This confirms that the continuous run's second stretch was fed exactly the samples the fresh
    // run got.
    ASSERT_EQ (firstMismatch (part (continuousRun.input, 1), freshRun.input), -1);
    // The outputs must differ here, which shows that the match checked two lines above could have
    // failed.
    EXPECT_NE (firstMismatch (part (continuousRun.output, 1), freshRun.output), -1) << "left on, its state carries across blocks";
}
