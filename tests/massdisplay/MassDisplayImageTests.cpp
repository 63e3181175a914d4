/*
 * Checks the two glow images that MassDisplay renders, reading their alpha bytes after feeding a
 * Rig with an input tone and an output made of input plus an added tone. The helpers index the
 * alpha vector row by row and feed exactly one analysis per tick. The tests cover the bottom row
 * lit by all-zero bands, the alpha caps, the per-render fade and its byte floors, the end columns
 * matching the end bands, and the level mapping that places the curve.
 */
#include "MassDisplayRig.h"

#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace massdisplay_test;

namespace
{
// Taken from the display so that indices match the rendered images.
constexpr int width = MassDisplay::imageWidth;
constexpr int height = MassDisplay::imageHeight;

// Row-major with y = 0 at the top; the bottom row is height - 1.
juce::uint8 alphaAt (const std::vector<juce::uint8>& alphas, int x, int y)
{
    return alphas[(size_t) (y * width + x)];
}

bool allZero (const std::vector<juce::uint8>& alphas)
{
    return std::all_of (alphas.begin(), alphas.end(), [] (auto a) { return a == 0; });
}

/** Ticks of one analysis each at 48 kHz: the input tone, and the added tone on top of it. */
void feedTicks (Rig& rig, Tone& input, Tone& added, int ticks)
{
    // At 48 kHz the cadence is 1600 samples, so each tick runs exactly one analysis and one
    // render.
    for (int i = 0; i < ticks; ++i)
    {
        const auto in = input.next (1600);
        // The output is the input plus the added tone, so only the added tone should reach the
        // added image.
        rig.tick (in, plus (in, added.next (1600)));
    }
}
} // namespace

TEST (MassDisplayImages, ZeroBandsLightOnlyTheBottomRowUpToTheCap)
{
    // At a rate of 0 the cadence is 256, so one tick of 256 silent samples gives one analysis.
    Rig rig (0.0); // cadence 256
    const std::vector<float> silence (256, 0.0f);

    rig.tick (silence);
    auto input = alphaBytes (rig.display->getInputImage());
    ASSERT_EQ (input.size(), (size_t) (width * height));

    for (int x = 0; x < width; ++x)
    {
        EXPECT_GT (alphaAt (input, x, height - 1), 0) << "the bottom row lies on the zero curve, column " << x;
        EXPECT_EQ (alphaAt (input, x, height - 2), 0) << x;
    }

    EXPECT_TRUE (allZero (alphaBytes (rig.display->getAddedImage())));

    // Eighty more renders let the bottom row's glow build up until it reaches its cap.
    for (int i = 0; i < 80; ++i)
        rig.tick (silence);

    input = alphaBytes (rig.display->getInputImage());
    EXPECT_EQ (alphaAt (input, 0, height - 1), 178) << "the cap of 0.7 at 20 Hz";
    EXPECT_EQ (*std::max_element (input.begin(), input.end()), 178);
    EXPECT_LT (alphaAt (input, width - 1, height - 1), 60) << "the glow is weakest at 200 Hz";
    // end() - width leaves out the bottom row, so every row above it must stay dark.
    EXPECT_TRUE (std::all_of (input.begin(), input.end() - width, [] (auto a) { return a == 0; }));
    EXPECT_TRUE (allZero (alphaBytes (rig.display->getAddedImage())));
}

TEST (MassDisplayImages, GlowCapsAndFadesToByteFloors)
{
    Rig rig (48000.0);
    Tone input (40.0, 48000.0, 0.5f), added (100.0, 48000.0, 0.5f);
    // Sixty analyses let both images build up to steady glow.
    feedTicks (rig, input, added, 60);

    const auto glowingInput = alphaBytes (rig.display->getInputImage());
    const auto glowingAdded = alphaBytes (rig.display->getAddedImage());
    EXPECT_EQ (*std::max_element (glowingInput.begin(), glowingInput.end()), 178);
    EXPECT_EQ (*std::max_element (glowingAdded.begin(), glowingAdded.end()), 87);

    // Stored premultiplied, so the image composites like any other.
    const auto brightest = (int) (std::max_element (glowingInput.begin(), glowingInput.end()) - glowingInput.begin());
    const auto words = rawPixels (rig.display->getInputImage());
    EXPECT_EQ (words[(size_t) brightest], editor_internal::Palette::cyan.withAlpha ((juce::uint8) 178).getPixelARGB().getNativeARGB());

    // Once the bands have died away no new glow arrives above the bottom row, and each
    // render keeps 93 % of the input image's alpha and 92 % of the added image's.
    Tone quiet (40.0, 48000.0, 0.0f), none (100.0, 48000.0, 0.0f);
    // Fifteen silent ticks first, so the bands have died away before one fade step is measured.
    feedTicks (rig, quiet, none, 15);
    const auto inputBefore = alphaBytes (rig.display->getInputImage());
    const auto addedBefore = alphaBytes (rig.display->getAddedImage());
    feedTicks (rig, quiet, none, 1);
    const auto inputAfter = alphaBytes (rig.display->getInputImage());
    const auto addedAfter = alphaBytes (rig.display->getAddedImage());
    // The expected byte after one render: alpha × keep, rounded; for example 100 at 0.93 gives 93.
    const auto faded = [] (juce::uint8 alpha, float keep) { return juce::roundToInt ((float) alpha / 255.0f * keep * 255.0f); };

    // Only rows above the bottom are checked, because the zero curve keeps lighting the bottom row
    // of the input image.
    for (size_t i = 0; i < (size_t) (width * (height - 1)); ++i)
    {
        ASSERT_EQ (inputAfter[i], faded (inputBefore[i], 0.93f)) << i;
        ASSERT_EQ (addedAfter[i], faded (addedBefore[i], 0.92f)) << i;
    }

    // 150 silent renders in all, enough for every byte to reach its floor.
    feedTicks (rig, quiet, none, 134);

    // Byte rounding stops the fade: 7 x 0.93 and 6 x 0.92 both round back up.
    const auto fadedInput = alphaBytes (rig.display->getInputImage());
    const auto fadedAdded = alphaBytes (rig.display->getAddedImage());
    int atFloor = 0;

    for (size_t i = 0; i < (size_t) (width * (height - 1)); ++i)
    {
        EXPECT_LE (fadedInput[i], 7) << i;
        // Pixels that started at the floor or above must end exactly on it; lower ones stay where
        // rounding holds them, as 6 × 0.93 = 5.58 rounds back to 6.
        if (glowingInput[i] >= 7)
        {
            EXPECT_EQ (fadedInput[i], 7) << i;
        }
        atFloor += fadedInput[i] == 7 ? 1 : 0;
    }

    // The whole added image is checked, since with no added signal even its bottom row gets no new
    // glow.
    for (size_t i = 0; i < fadedAdded.size(); ++i)
    {
        EXPECT_LE (fadedAdded[i], 6) << i;
        if (glowingAdded[i] >= 6)
        {
            EXPECT_EQ (fadedAdded[i], 6) << i;
        }
    }

    // Many pixels at the floor show that the fade really ran down to it.
    EXPECT_GT (atFloor, 500);
    EXPECT_GT (std::count (glowingAdded.begin(), glowingAdded.end(), (juce::uint8) 87), 50);
}

TEST (MassDisplayImages, EndColumnsShowTheEndBands)
{
    Rig rig (48000.0);
    // 200 Hz is the top of the displayed range, so the tone peaks the last band.
    Tone input (200.0, 48000.0, 0.5f), none (100.0, 48000.0, 0.0f);
    feedTicks (rig, input, none, 20);
    const auto before = alphaBytes (rig.display->getInputImage());
    feedTicks (rig, input, none, 1);
    const auto after = alphaBytes (rig.display->getInputImage());

    // Above its curve a column only fades; from the curve's row down it takes new glow.
    const auto firstGlowingRow = [&] (int x)
    {
        for (int y = 0; y < height; ++y)
        {
            const auto i = (size_t) (y * width + x);
            // The first row that differs from a pure 0.93 fade is where new glow entered this
            // render.
            if ((int) after[i] != juce::roundToInt ((float) before[i] / 255.0f * 0.93f * 255.0f))
                return y;
        }
        return height;
    };

    const auto& d = *rig.display;
    const auto curveRow = [&] (float band)
    {
        // The curve's row is the first y for which y / 71 reaches 1 minus the band's level.
        for (int y = 0; y < height; ++y)
            if ((float) y / 71.0f >= 1.0f - d.bandLevel (band))
                return y;
        return height;
    };

    // Band 62 must be well below band 63, so that the last column shows band 63 rather than a
    // blend of the two.
    ASSERT_LT (d.getInputBands()[62], d.getInputBands()[63] * 0.5f);
    EXPECT_EQ (firstGlowingRow (width - 1), curveRow (d.getInputBands()[63]));
    EXPECT_EQ (firstGlowingRow (0), curveRow (d.getInputBands()[0]));
    // The curve must lie well above the bottom, so that the match is not trivially at the last
    // row.
    EXPECT_LT (firstGlowingRow (width - 1), height - 10);
}

TEST (MassDisplayImages, LevelMappingUsesExactEndValues)
{
    Rig rig (48000.0);
    const auto& d = *rig.display;

    float bands[MassDisplay::numBands];
    // Quadratic values make any blend of neighbours distinguishable from either endpoint.
    for (int i = 0; i < MassDisplay::numBands; ++i)
        bands[i] = (float) (i * i) * 0.01f;

    // Exact equality: positions 0 and 1 must land on the end bands with no rounding.
    EXPECT_EQ (d.interpolateBands (bands, 0.0f), bands[0]);
    EXPECT_EQ (d.interpolateBands (bands, 1.0f), bands[63]);
    // Position 0.5 maps to 31.5 of 63, halfway between bands 31 and 32.
    EXPECT_FLOAT_EQ (d.interpolateBands (bands, 0.5f), (bands[31] + bands[32]) * 0.5f);

    // Relative to the normaliser, 0.002 at the start; never negative, at most 0.92.
    EXPECT_EQ (d.bandLevel (0.0f), 0.0f);
    EXPECT_EQ (d.bandLevel (-1.0f), 0.0f);
    // A band equal to the normaliser's starting level gives (1 - e^-1.24) × 0.92.
    EXPECT_FLOAT_EQ (d.bandLevel (0.002f), (1.0f - std::exp (-1.24f)) * 0.92f);
    EXPECT_LE (d.bandLevel (1.0f), 0.92f);
}
