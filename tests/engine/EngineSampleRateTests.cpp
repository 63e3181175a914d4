// Any rate prepare can be given, down to the 1 Hz it makes of zero, negative and NaN rates and
// up to an infinite one: the oscillators and the high-pass must keep the output as quiet as at
// ordinary rates.

#include "EngineTestSupport.h"
#include "audio_engine/BassEngine.h"
#include "support/BassTestSignal.h"
#include "support/PeakLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace engine_test;

namespace
{
constexpr int numFrames = 40000;

/** The hosts' bass signal, the same samples at every rate, in blocks of 512. */
std::vector<float> render (double sampleRate, const EngineSettings& settings)
{
    static const auto input = makeBassTestSignal (numFrames, 2, 48000.0);
    std::vector<float> output;
    BassEngine engine;
    engine.prepare (sampleRate);
    juce::ScopedNoDenormals noDenormals;

    for (int start = 0; start < numFrames; start += 512)
    {
        const auto n = std::min (512, numFrames - start);
        juce::AudioBuffer<float> buffer (2, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, input[(std::size_t) ((start + i) * 2 + ch)]);

        engine.process (buffer, settings);

        for (int ch = 0; ch < 2; ++ch)
            output.insert (output.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
    }

    return output;
}

} // namespace

TEST (EngineSampleRates, NoRateMakesTheOutputLouderThanOrdinaryRatesDo)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Variant { const char* name; EngineSettings settings; };
    EngineSettings fastestOscillators, everythingAtFull;
    // Follow off runs the sub at 55 Hz, its largest phase step.
    fastestOscillators.depth = fastestOscillators.movement = 1.0f;
    fastestOscillators.follow = false;
    everythingAtFull = fastestOscillators;
    everythingAtFull.weight = everythingAtFull.bite = 1.0f;
    everythingAtFull.drive = everythingAtFull.killTrench = true;
    const Variant variants[] { { "defaults", {} }, { "fastest oscillators", fastestOscillators }, { "everything at full", everythingAtFull } };

    // rendersAs: a rate that prepare must treat exactly like another one.
    struct Rate { double rate; double rendersAs = nan; };
    std::vector<Rate> rates { { nan, 1.0 }, { -inf, 1.0 }, { 0.0, 1.0 }, { -44100.0, 1.0 }, { inf, 1.0e308 },
                              { 1.0 }, { 8.0 }, { 28.0 }, { 30.0 }, { 8000.0 }, { 48000.0 }, { 192000.0 } };

    // Below 64 Hz a phase step can span several turns, and at 40 Hz and below the high-pass
    // corner is beyond Nyquist; above a few hundred kHz single precision can no longer hold a
    // 20 Hz corner. Both ranges are swept.
    for (double rate = 1.1; rate < 64.0; rate *= 1.12)
        rates.push_back ({ rate });
    for (double rate = 300000.0; rate < 1.0e10; rate *= 2.0)
        rates.push_back ({ rate });

    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.name);
        float loudestOrdinary = 0.0f;
        for (const double ordinary : { 8000.0, 48000.0, 192000.0 })
            loudestOrdinary = std::max (loudestOrdinary, peakOf (render (ordinary, variant.settings)));

        const auto limit = loudestAllowedPeak (loudestOrdinary);

        for (const auto& [rate, rendersAs] : rates)
        {
            const auto output = render (rate, variant.settings);
            EXPECT_LE (peakOf (output), limit) << "at " << rate << " Hz (ordinary rates peak at " << loudestOrdinary << ")";

            if (! std::isnan (rendersAs))
            {
                EXPECT_EQ (firstMismatch (output, render (rendersAs, variant.settings)), -1) << rate << " Hz renders as " << rendersAs << " Hz";
            }
        }
    }
}
