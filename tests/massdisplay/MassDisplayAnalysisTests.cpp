#include "MassDisplayRig.h"

#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace massdisplay_test;

namespace
{
int loudestBand (const float* bands)
{
    return (int) (std::max_element (bands, bands + MassDisplay::numBands) - bands);
}

/** Feeds a steady tone in ticks of up to 4096 samples until `total` samples have passed. */
void feed (Rig& rig, Tone& input, Tone& added, int total)
{
    for (int done = 0; done < total;)
    {
        const auto count = std::min (4096, total - done);
        const auto in = input.next (count);
        rig.tick (in, plus (in, added.next (count)));
        done += count;
    }
}

struct Snapshot
{
    explicit Snapshot (const MassDisplay& d)
        : inputBands (bandsOf (d.getInputBands())), addedBands (bandsOf (d.getAddedBands())),
          normLevel (d.getNormLevel()), massLevel (d.getMassLevel()),
          inputImage (rawPixels (d.getInputImage())), addedImage (rawPixels (d.getAddedImage()))
    {
    }

    bool operator== (const Snapshot& o) const
    {
        return inputBands == o.inputBands && addedBands == o.addedBands && normLevel == o.normLevel
            && massLevel == o.massLevel && inputImage == o.inputImage && addedImage == o.addedImage;
    }

    std::vector<float> inputBands, addedBands;
    float normLevel, massLevel;
    std::vector<juce::uint32> inputImage, addedImage;
};
} // namespace

TEST (MassDisplayAnalysis, StartsEmpty)
{
    Rig rig (48000.0);
    const auto& d = *rig.display;

    EXPECT_TRUE (d.getInputImage().isNull());
    EXPECT_TRUE (d.getAddedImage().isNull());
    EXPECT_EQ (bandsOf (d.getInputBands()), std::vector<float> (64, 0.0f));
    EXPECT_EQ (bandsOf (d.getAddedBands()), std::vector<float> (64, 0.0f));
    EXPECT_EQ (d.getNormLevel(), 0.002f);
    EXPECT_EQ (d.getMassLevel(), 0.0f);

    rig.display->pullAndAnalyse();
    EXPECT_TRUE (d.getInputImage().isNull()) << "nothing waited in the tap";
    EXPECT_EQ (d.getNormLevel(), 0.002f);
}

TEST (MassDisplayAnalysis, AnalysesOncePerCadenceOfReceivedSamples)
{
    struct Case { double sampleRate; int cadence; };

    // Halves round away from zero: 7695 / 30 = 256.5 gives 257.
    for (const auto c : { Case { 0.0, 256 }, Case { 7000.0, 256 }, Case { 7695.0, 257 }, Case { 44100.0, 1470 },
                          Case { 48000.0, 1600 }, Case { 96000.0, 3200 }, Case { 192000.0, 6400 } })
    {
        SCOPED_TRACE (c.sampleRate);
        Rig rig (c.sampleRate);
        Tone tone (100.0, 48000.0, 0.5f);
        const auto tickInChunks = [&] (int count)
        {
            for (; count > 0; count -= 4096)
                rig.tick (tone.next (std::min (count, 4096)));
        };

        // One short of the cadence, split over ticks where it is longer than a pull: the
        // count carries from tick to tick.
        tickInChunks (c.cadence - 1);
        EXPECT_TRUE (rig.display->getInputImage().isNull());

        tickInChunks (1);
        ASSERT_TRUE (rig.display->getInputImage().isValid());

        // The next analysis (and with it the next render) is a whole cadence later.
        const auto afterFirst = Snapshot (*rig.display);
        tickInChunks (c.cadence - 1);
        EXPECT_TRUE (Snapshot (*rig.display) == afterFirst);
        tickInChunks (1);
        EXPECT_FALSE (Snapshot (*rig.display) == afterFirst);
    }
}

TEST (MassDisplayAnalysis, SmoothsBandsPerAnalysisButLevelsAndImagesPerTick)
{
    // At 48 kHz a full pull of 4096 samples crosses the cadence points 1600 and 3200.
    Tone inputTone (60.0, 48000.0, 0.5f), addedTone (120.0, 48000.0, 0.2f);
    const auto input = inputTone.next (4096);
    const auto output = plus (input, addedTone.next (4096));

    const auto part = [] (const std::vector<float>& v, int from, int to)
    { return std::vector<float> (v.begin() + from, v.begin() + to); };

    Rig oneTick (48000.0), twoTicks (48000.0), threeTicks (48000.0);
    oneTick.tick (input, output);

    twoTicks.tick (part (input, 0, 3200), part (output, 0, 3200));
    twoTicks.tick (part (input, 3200, 4096), part (output, 3200, 4096));

    for (const auto& [from, to] : { std::pair { 0, 1600 }, { 1600, 3200 }, { 3200, 4096 } })
        threeTicks.tick (part (input, from, to), part (output, from, to));

    const Snapshot one (*oneTick.display), two (*twoTicks.display), three (*threeTicks.display);
    ASSERT_GT (*std::max_element (one.addedBands.begin(), one.addedBands.end()), 0.0f);

    EXPECT_TRUE (one == two) << "two analyses in one tick, then a tick without one: same as the single tick";
    EXPECT_EQ (one.inputBands, three.inputBands) << "each analysis smooths the bands";
    EXPECT_EQ (one.addedBands, three.addedBands);
    EXPECT_NE (one.normLevel, three.normLevel) << "the normaliser moves once per tick with an analysis";
    EXPECT_NE (one.massLevel, three.massLevel);
    EXPECT_NE (one.inputImage, three.inputImage) << "the images are rendered once per such tick";

    // With silence the normaliser falls a tenth of the way to its floor of 0.0001 per tick.
    Rig silent (48000.0);
    silent.tick (std::vector<float> (4096, 0.0f));
    EXPECT_FLOAT_EQ (silent.display->getNormLevel(), 0.00181f);
    silent.tick (std::vector<float> (4096, 0.0f));
    EXPECT_FLOAT_EQ (silent.display->getNormLevel(), 0.001639f);
}

TEST (MassDisplayAnalysis, TickWithoutAnalysisChangesNothing)
{
    Rig rig (48000.0);
    Tone tone (80.0, 48000.0, 0.5f), added (150.0, 48000.0, 0.3f);
    feed (rig, tone, added, 20000);
    ASSERT_TRUE (rig.display->getAddedImage().isValid());

    const Snapshot before (*rig.display);
    rig.display->pullAndAnalyse();
    EXPECT_TRUE (Snapshot (*rig.display) == before) << "nothing to pull";

    // 20000 = 12 x 1600 + 800: another 799 samples stay short of the next analysis.
    const auto in = tone.next (799);
    rig.tick (in, plus (in, added.next (799)));
    EXPECT_TRUE (Snapshot (*rig.display) == before) << "samples but no analysis";
}

TEST (MassDisplayAnalysis, SineAtABandsFrequencyPeaksThatBand)
{
    const auto bandFrequency = [] (int band) { return 20.0 * std::pow (10.0, band / 63.0); };

    for (const auto& [inputBand, addedBand] : { std::pair { 40, 58 }, { 63, 45 }, { 50, 38 } })
    {
        SCOPED_TRACE (inputBand);
        Rig rig (48000.0);
        Tone input (bandFrequency (inputBand), 48000.0, 0.4f), added (bandFrequency (addedBand), 48000.0, 0.3f);
        feed (rig, input, added, 30000);

        EXPECT_EQ (loudestBand (rig.display->getInputBands()), inputBand);
        EXPECT_EQ (loudestBand (rig.display->getAddedBands()), addedBand) << "the added signal is output minus input";
        EXPECT_GT (rig.display->getMassLevel(), 0.0f);
    }

    // An output equal to the input adds nothing.
    Rig rig (48000.0);
    Tone input (bandFrequency (30), 48000.0, 0.4f), silence (50.0, 48000.0, 0.0f);
    feed (rig, input, silence, 20000);
    EXPECT_EQ (bandsOf (rig.display->getAddedBands()), std::vector<float> (64, 0.0f));
    EXPECT_EQ (rig.display->getMassLevel(), 0.0f);
    const auto alphas = alphaBytes (rig.display->getAddedImage());
    EXPECT_TRUE (std::all_of (alphas.begin(), alphas.end(), [] (auto a) { return a == 0; }));
}

TEST (MassDisplayAnalysis, BandsReadInterpolatedBinsAtTheirPositions)
{
    // A sine centred on bin k under a Hann window gives magnitudes A at bin k and A / 2 at
    // k +- 1 once scaled, so a band's value shows where between two bins it reads.
    {
        Rig rig (48000.0);
        const auto binHz = 48000.0 / 16384.0;
        Tone bin7 (7.0 * binHz, 48000.0, 0.5f), bin68 (68.0 * binHz, 48000.0, 0.25f);
        feed (rig, bin7, bin68, 16384 + 20 * 1600);

        // Band 0 sits at bin 6.827, band 63 at bin 68.267.
        EXPECT_NEAR (rig.display->getInputBands()[0], 0.5f * (0.5f + 0.5f * 0.82667f), 0.002f);
        EXPECT_NEAR (rig.display->getAddedBands()[63], 0.25f * (1.0f - 0.5f * 0.26667f), 0.001f);
    }

    {
        // At 384 kHz bands 0 to 4 lie below bin 1 and are clamped to read exactly bin 1.
        Rig rig (384000.0);
        Tone bin1 (384000.0 / 16384.0, 384000.0, 0.5f), none (1.0, 384000.0, 0.0f);
        feed (rig, bin1, none, 16384 + 16 * 12800);

        const auto* bands = rig.display->getInputBands();
        EXPECT_NEAR (bands[0], 0.5f, 0.003f);
        for (int band = 1; band <= 4; ++band)
            EXPECT_EQ (bands[band], bands[0]) << band;
        EXPECT_LT (bands[5], bands[4]) << "band 5 lies at bin 1.025";
    }

    {
        // Without a sample rate every band reads the top bins.
        Rig rig (0.0);
        Tone tone (1000.0, 48000.0, 0.5f), none (1.0, 48000.0, 0.0f);
        feed (rig, tone, none, 4096);
        const auto* bands = rig.display->getInputBands();
        EXPECT_TRUE (std::all_of (bands, bands + 64, [&] (float b) { return b == bands[0]; }));
    }
}

TEST (MassDisplayAnalysis, NonFiniteSamplesDecayTheBandsUntilTheyLeaveTheRing)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        Rig rig (48000.0);
        Tone input (70.0, 48000.0, 0.5f), added (140.0, 48000.0, 0.3f);
        feed (rig, input, added, 16384 + 10 * 1600);
        const auto steadyInput = bandsOf (rig.display->getInputBands());
        const auto steadyAdded = bandsOf (rig.display->getAddedBands());
        const auto inputPeak = *std::max_element (steadyInput.begin(), steadyInput.end());
        const auto addedPeak = *std::max_element (steadyAdded.begin(), steadyAdded.end());

        // One analysis with the bad sample in its window: every band falls to 0.46 of itself.
        auto in = input.next (1600);
        auto out = plus (in, added.next (1600));
        in[800] = bad;
        rig.tick (in, out);

        for (int band = 0; band < 64; ++band)
        {
            EXPECT_FLOAT_EQ (rig.display->getInputBands()[band], steadyInput[(size_t) band] * 0.46f) << band;
            EXPECT_FLOAT_EQ (rig.display->getAddedBands()[band], steadyAdded[(size_t) band] * 0.46f) << band;
        }

        // Once the ring no longer holds it, the bands recover.
        feed (rig, input, added, 16384 + 10 * 1600);
        for (int band = 0; band < 64; ++band)
        {
            EXPECT_NEAR (rig.display->getInputBands()[band], steadyInput[(size_t) band], 0.02f * inputPeak);
            EXPECT_NEAR (rig.display->getAddedBands()[band], steadyAdded[(size_t) band], 0.02f * addedPeak);
        }
        EXPECT_TRUE (std::isfinite (rig.display->getNormLevel()));
        EXPECT_TRUE (std::isfinite (rig.display->getMassLevel()));
    }
}

TEST (MassDisplayAnalysis, TickAllocatesNothingOnceTheImagesExist)
{
    Rig rig (7000.0); // cadence 256: a full pull runs sixteen analyses
    Tone input (50.0, 7000.0, 0.5f), added (100.0, 7000.0, 0.2f);
    feed (rig, input, added, 4096);
    ASSERT_TRUE (rig.display->getAddedImage().isValid());

    for (int round = 0; round < 3; ++round)
    {
        const auto in = input.next (4096);
        rig.push (in, plus (in, added.next (4096)));

        ScopedAllocationCounter counter;
        rig.display->pullAndAnalyse();
        EXPECT_EQ (counter.getCount(), 0u);
    }
}
