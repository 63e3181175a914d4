#include "MassDisplayPaintSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace massdisplay_test;

namespace
{
const juce::Colour plotBackground { 0xff010a0b };

/** Columns (or rows) along a line that stand out from both neighbours, as 1 px grid lines do. */
std::set<int> ridges (const juce::Image& image, bool alongRow, int fixed, int from, int to)
{
    const auto green = [&] (int i) { return (int) (alongRow ? image.getPixelAt (i, fixed) : image.getPixelAt (fixed, i)).getGreen(); };
    std::set<int> found;

    for (int i = from; i <= to; ++i)
        if (green (i) > green (i - 1) + 12 && green (i) > green (i + 1) + 12)
            found.insert (i);

    return found;
}
} // namespace

TEST (MassDisplayPaint, GridAndPlotAtTheDefaultSize)
{
    Rig rig (48000.0);
    const auto image = paintDisplay (*rig.display, 960, 302);

    EXPECT_EQ (ridges (image, true, 130, 10, 950), (std::set<int> { 54, 204, 393, 543, 649, 799, 906 }));
    EXPECT_EQ (ridges (image, false, 300, 20, 250), (std::set<int> { 46, 100, 154, 208 }));

    // The grid spans the plot (54, 46, 852, 217) and nothing beyond it.
    EXPECT_TRUE (near (image.getPixelAt (204, 44), plotBackground, 0));
    EXPECT_TRUE (near (image.getPixelAt (53, 100), plotBackground, 0));
    EXPECT_TRUE (near (image.getPixelAt (907, 100), plotBackground, 0));
    EXPECT_FALSE (near (image.getPixelAt (905, 100), plotBackground, 8));

    // Before any analysis the input curve lies on the bottom grid line, with nothing above it
    // (no input area, no added stroke, no glow).
    for (const auto x : { 60, 300, 700, 900 })
    {
        EXPECT_GE ((int) image.getPixelAt (x, 263).getBlue(), 200) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 254), plotBackground, 5)) << x;
    }

    // The display is not opaque outside its rounded frame.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (959, 301).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (480, 150).getAlpha(), 255);
}

TEST (MassDisplayPaint, LabelsSitInTheirBoxes)
{
    Rig rig (48000.0);
    const auto image = paintDisplay (*rig.display, 960, 302);
    const auto reddish = [] (juce::Colour c) { return c.getRed() > 90; };
    const auto cyanish = [] (juce::Colour c) { return c.getBlue() > 90 && c.getRed() < 120; };

    const auto title = inkBounds (image, { 0, 0, 300, 40 }, reddish);
    EXPECT_TRUE (juce::Rectangle<int> (14, 12, 60, 16).contains (title)) << title.toString();
    EXPECT_LE (title.getX(), 16);
    EXPECT_NEAR (title.toFloat().getCentreY(), 20.0f, 1.0f);

    // Legend: a short bar, then the text from x = 883.
    EXPECT_TRUE (cyanish (image.getPixelAt (873, 16)));
    EXPECT_TRUE (reddish (image.getPixelAt (873, 28)));
    const auto inputText = inkBounds (image, { 880, 5, 80, 17 }, cyanish);
    const auto addedText = inkBounds (image, { 880, 20, 80, 17 }, reddish);
    EXPECT_TRUE (juce::Rectangle<int> (883, 10, 52, 12).contains (inputText)) << inputText.toString();
    EXPECT_TRUE (juce::Rectangle<int> (883, 22, 64, 12).contains (addedText)) << addedText.toString();
    EXPECT_LE (inputText.getX(), 885);
    EXPECT_LE (addedText.getX(), 885);
    EXPECT_NEAR (inputText.toFloat().getCentreY(), 16.0f, 1.0f);
    EXPECT_NEAR (addedText.toFloat().getCentreY(), 28.0f, 1.0f);

    // Text is centred vertically in its box. Scale numbers end at x = 43, level with their
    // grid lines.
    for (const auto& [gridY, boxY] : { std::pair { 263, 256 }, { 208, 201 }, { 154, 147 }, { 100, 93 }, { 46, 39 } })
    {
        const auto ink = inkBounds (image, { 0, gridY - 12, 50, 25 }, reddish);
        EXPECT_TRUE (juce::Rectangle<int> (8, boxY, 35, 14).contains (ink)) << gridY << " " << ink.toString();
        EXPECT_GE (ink.getRight(), 41) << gridY;
        EXPECT_NEAR (ink.toFloat().getCentreY(), (float) gridY, 1.0f) << gridY;
    }

    // Frequency labels below the plot, from y = 275.
    const juce::Rectangle<int> labelRow (0, 275, 960, 16);
    const auto hz20 = inkBounds (image, { 50, 268, 100, 30 }, reddish);
    const auto hz50 = inkBounds (image, { 350, 268, 90, 30 }, reddish);
    const auto hz100 = inkBounds (image, { 600, 268, 100, 30 }, reddish);
    const auto hz200 = inkBounds (image, { 800, 268, 120, 30 }, reddish);

    for (const auto& ink : { hz20, hz50, hz100, hz200 })
    {
        EXPECT_TRUE (labelRow.contains (ink)) << ink.toString();
        EXPECT_NEAR (ink.toFloat().getCentreY(), 283.0f, 1.0f) << ink.toString();
    }

    EXPECT_NEAR (hz20.getX(), 55, 1);
    EXPECT_NEAR (hz50.getCentreX(), 393, 2);
    EXPECT_NEAR (hz100.getCentreX(), 649, 2);
    EXPECT_NEAR (hz200.getRight(), 905, 1);
}

TEST (MassDisplayPaint, OverlayOpacityFollowsTheAddedEnergy)
{
    // A region between grid lines, far below the 150 Hz tone used to raise the added energy.
    const juce::Rectangle<int> region (210, 106, 170, 42);

    Rig quiet (48000.0);
    expectOverlayRegion (paintDisplay (*quiet.display, 960, 302), region, 0.015f);

    Rig loud (48000.0);
    Tone none (40.0, 48000.0, 0.0f), added (150.0, 48000.0, 0.5f);
    for (int i = 0; i < 80; ++i)
        loud.tick (none.next (1600), added.next (1600));

    ASSERT_GT (loud.display->getMassLevel(), 0.9999f);
    expectOverlayRegion (paintDisplay (*loud.display, 960, 302), region, 0.16f);
}

TEST (MassDisplayPaint, GlowImagesAreStretchedOverThePlotAtFullOpacity)
{
    Rig rig (48000.0);
    Tone input (40.0, 48000.0, 0.5f);
    for (int i = 0; i < 60; ++i)
        rig.tick (input.next (1600));

    expectSaturatedGlowShows (*rig.display);
}
