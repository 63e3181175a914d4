/*
 * Checks TolvLookAndFeel by asking it for tooltip bounds, or by painting its tooltip, rotary knob
 * and toggle switch into images through pixel_probe and sampling colours at known points. Tooltip
 * bounds come from a case table whose texts are searched out to measure a chosen whole pixel
 * width. Knob tests probe each of the 25 ticks along the value sweep, plus the pointer bar. The
 * cache test compares a shared look-and-feel's drawing with one drawn while drawing caches are
 * off. Switches are read at the lamp and along the lever slot.
 */
#include "support/PixelProbe.h"

#include "editor/DrawingCaches.h"
#include "editor/FontOptionsCompat.h"
#include "editor/TolvLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using editor_internal::TolvLookAndFeel;

//==============================================================================
// Tooltip placement

float tipWidth (const juce::String& text)
{
    // Lays the text out as one line in the 13.5 px font and takes the bounding box width with
    // whitespace included, the measure that tipOfWidth rounds up.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (editor_internal::FontOptions (13.5f)), text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

/** A tip whose one-line width, rounded up, is exactly the given number of pixels. Glyph
    widths are fractional, so some mix of wide and narrow letters hits any whole width. */
std::optional<juce::String> tipOfWidth (int pixels)
{
    // Tries at most 25 x 61 x 4 = 6100 mixes, fewest W first, and returns the first whose ceiling
    // matches. The result is empty only if none matches, which the bounds test turns into a fatal
    // failure.
    for (int wide = 0; wide <= 24; ++wide)
        for (int narrow = 0; narrow <= 60; ++narrow)
            for (int dots = 0; dots <= 3; ++dots)
            {
                const auto text = juce::String::repeatedString ("W", wide)
                                + juce::String::repeatedString ("i", narrow)
                                + juce::String::repeatedString (".", dots);

                if ((int) std::ceil (tipWidth (text)) == pixels)
                    return text;
            }

    return std::nullopt;
}

struct TooltipCase
{
    const char* name;
    int textPixels; // -1: empty tip
    juce::Point<int> mouse;
    juce::Rectangle<int> parent;
    // Bounds that getTooltipBounds must return for this text, mouse position and parent.
    juce::Rectangle<int> expected;
};

TEST (TolvLookAndFeelTooltip, BoundsFollowTextWidthAndStayInsideTheParent)
{
    const juce::Rectangle<int> screen (0, 0, 1280, 720);

    // With the mouse at (100, 100), the box sits 12 px right of and below it. It is at least 112
    // wide, and text width plus 18 from 95 px up to 200 px (218). It is 28 high for one line and
    // 44 for two. Past an edge it is moved back inside: mouse x 1250 would put the right side at
    // 1480, so x becomes 1280 - 218 = 1062. In the 100 x 20 parent the box is cut down to the
    // parent itself.
    const TooltipCase cases[] = {
        { "empty tip", -1, { 100, 100 }, screen, { 112, 112, 112, 28 } },
        { "94 px keeps the minimum width", 94, { 100, 100 }, screen, { 112, 112, 112, 28 } },
        { "95 px grows past the minimum", 95, { 100, 100 }, screen, { 112, 112, 113, 28 } },
        { "200 px is the widest single line", 200, { 100, 100 }, screen, { 112, 112, 218, 28 } },
        { "201 px wraps to two lines", 201, { 100, 100 }, screen, { 112, 112, 218, 44 } },
        { "right edge moves it left", 200, { 1250, 100 }, screen, { 1062, 112, 218, 28 } },
        { "bottom edge moves it up", 201, { 100, 700 }, screen, { 112, 676, 218, 44 } },
        { "corner moves both ways", -1, { 1279, 719 }, screen, { 1168, 692, 112, 28 } },
        { "offset parent", -1, { 300, 200 }, { 200, 150, 400, 80 }, { 312, 202, 112, 28 } },
        { "parent narrower than the box", -1, { 60, 55 }, { 50, 50, 100, 300 }, { 50, 67, 100, 28 } },
        { "parent smaller than the box", 201, { 60, 55 }, { 50, 50, 100, 20 }, { 50, 50, 100, 20 } },
    };

    TolvLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String tip;

        // Empty tips skip the search and keep the default-constructed empty string.
        if (c.textPixels >= 0)
        {
            const auto found = tipOfWidth (c.textPixels);
            // ASSERT ends the whole test here, so later cases never run with a text of the wrong
            // width.
            ASSERT_TRUE (found.has_value()) << "no test text measures " << c.textPixels << " px";
            tip = *found;
        }

        EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, c.mouse, c.parent), c.expected);
    }
}

TEST (TolvLookAndFeelTooltip, DrawsBodyOutlineAndTextInsideTheBox)
{
    TolvLookAndFeel lookAndFeel;
    // Ten capitals in a 160 x 28 box; the body probe at x 150 expects the text to end before it.
    const auto image = pixel_probe::render (160, 28, [&] (juce::Graphics& g)
                                            { lookAndFeel.drawTooltip (g, "HHHHHHHHHH", 160, 28); });

    // Body colour between the outline and the text.
    EXPECT_EQ (image.getPixelAt (4, 14), juce::Colour (0xff040f10));
    EXPECT_EQ (image.getPixelAt (150, 14), juce::Colour (0xff040f10));

    // Light text starts at x 9 and is vertically centred in the 18-pixel text strip.
    int firstTextColumn = -1, topRow = 1000, bottomRow = -1;

    // Inside the outline, which is itself fairly bright.
    for (int y = 3; y < 25; ++y)
        for (int x = 3; x < 157; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                // Rows are scanned top to bottom, so the leftmost bright column may first appear
                // in a later row; the minimum is kept across all rows.
                if (firstTextColumn < 0 || x < firstTextColumn)
                    firstTextColumn = x;

                topRow = juce::jmin (topRow, y);
                bottomRow = juce::jmax (bottomRow, y);
            }

    ASSERT_GE (firstTextColumn, 0) << "no text drawn";
    EXPECT_GE (firstTextColumn, 9);
    EXPECT_LE (firstTextColumn, 11);
    EXPECT_GE (topRow, 5);
    EXPECT_LE (bottomRow, 22);
    // The text spans rows topRow to bottomRow inclusive, so its middle is (top + bottom + 1) / 2:
    // rows 9 to 18 give 14.0, the middle of the 28-pixel box.
    EXPECT_NEAR ((topRow + bottomRow + 1) / 2.0, 14.0, 1.5);

    // The rounded corners stay unpainted.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

//==============================================================================
// Knobs

constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
// The knob sweeps 1.6 pi clockwise from 1.2 pi. With angles measured from straight up, 2 pi is the
// top.
constexpr float sweep = endAngle - startAngle;

// A 200 x 200 knob area: centre (100, 100), r = 0.39 x 182.
constexpr float centre = 100.0f;
// About 70.98 px. Ticks are probed 13 px beyond it and the pointer 0.4 of it above the centre.
constexpr float radius = 0.39f * 182.0f;

juce::Image renderKnob (float position)
{
    TolvLookAndFeel lookAndFeel;
    juce::Slider slider;
    return pixel_probe::render (200, 200, [&] (juce::Graphics& g)
                                { lookAndFeel.drawRotarySlider (g, 0, 0, 200, 200, position, startAngle, endAngle, slider); });
}

/** Whether tick i is drawn lit, judged by the colour where it crosses radius r + 13, a
    radius that long and short ticks share. */
bool tickIsLit (const juce::Image& image, int i)
{
    // Ticks are 1.6 pi / 24 apart, 25 in all from the start angle to the end. x grows with sin and
    // y falls with cos, so angle 0 (or 2 pi) points straight up and angles grow clockwise.
    const auto angle = startAngle + sweep * (float) i / 24.0f;
    const auto probeRadius = radius + 13.0f;
    const auto blue = pixel_probe::maxBlueAround (image,
                                                  centre + probeRadius * std::sin (angle),
                                                  centre - probeRadius * std::cos (angle));
    // Blue between 100 and 150 fails the test but still counts as unlit.
    EXPECT_TRUE (blue > 150 || blue < 100) << "tick " << i << " neither clearly lit nor unlit: " << blue;
    return blue > 150;
}

int countLeadingLitTicks (const juce::Image& image)
{
    int lit = 0;

    // Counts every lit tick, not only the leading run. A lit tick after a gap shows up as a
    // failure, since lit then lags behind i.
    for (int i = 0; i < 25; ++i)
    {
        if (tickIsLit (image, i))
        {
            EXPECT_EQ (lit, i) << "lit tick " << i << " after an unlit one";
            ++lit;
        }
    }

    return lit;
}

TEST (TolvLookAndFeelKnob, LitTicksFollowThePosition)
{
    // Position 0.5 puts the value at 2 pi, exactly on tick 12, lighting ticks 0 to 12. Half a tick
    // spacing less leaves tick 12 dark.
    const struct
    {
        const char* name;
        float position;
        int litTicks;
    } cases[] = {
        { "minimum lights the first tick alone", 0.0f, 1 },
        { "centre lights up to the top tick", 0.5f, 13 },
        { "maximum lights all", 1.0f, 25 },
        { "just below a tick leaves it dark", 0.5f - 0.5f / 24.0f, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (countLeadingLitTicks (renderKnob (c.position)), c.litTicks);
    }
}

TEST (TolvLookAndFeelKnob, TickWithinAHundredthOfARadianAboveTheValueIsLit)
{
    // Tick 12 sits at 2 pi, straight up.
    const auto positionForAngle = [] (float angle) { return (angle - startAngle) / sweep; };
    // positionForAngle inverts angle = startAngle + sweep * position. A value 0.009 rad short of
    // tick 12 still lights it and 0.02 rad short does not, which brackets the tolerance.
    const auto tickAngle = juce::MathConstants<float>::twoPi;

    EXPECT_EQ (countLeadingLitTicks (renderKnob (positionForAngle (tickAngle - 0.009f))), 13);
    EXPECT_EQ (countLeadingLitTicks (renderKnob (positionForAngle (tickAngle - 0.02f))), 12);
}

TEST (TolvLookAndFeelKnob, PointerShowsTheValueAngle)
{
    // Half way along the pointer bar, straight above the centre.
    const auto probeY = centre - 0.4f * radius;
    const juce::Colour pointer (0xffe9e5cf);

    const auto isPointer = [&] (const juce::Image& image)
    {
        // Samples about 28.4 px above the centre. Only a pointer aimed straight up, at position
        // 0.5, covers that spot; positions 0 and 1 aim at 1.2 pi and 2.8 pi.
        const auto c = pixel_probe::at (image, centre - 0.5f, probeY);
        // Each channel must be within 11 of the pointer colour, leaving room for anti-aliasing.
        return std::abs (c.getRed() - pointer.getRed()) < 12 && std::abs (c.getGreen() - pointer.getGreen()) < 12
            && std::abs (c.getBlue() - pointer.getBlue()) < 12;
    };

    EXPECT_TRUE (isPointer (renderKnob (0.5f)));
    EXPECT_FALSE (isPointer (renderKnob (0.0f)));
    EXPECT_FALSE (isPointer (renderKnob (1.0f)));
}

TEST (TolvLookAndFeelKnob, TinyAreaStillDrawsWithoutValueArc)
{
    // r - 6 < 0: the arc is left out, the rest (outer disc at least 16 px) still draws.
    TolvLookAndFeel lookAndFeel;
    juce::Slider slider;
    // The 20 x 20 area sits in a 40 x 40 image. (10, 24) lies 14 px below the area's centre and
    // outside the area, so being opaque it shows the outer disc drawn larger than the area. (39,
    // 39) must stay transparent.
    const auto image = pixel_probe::render (40, 40, [&] (juce::Graphics& g)
                                            { lookAndFeel.drawRotarySlider (g, 0, 0, 20, 20, 0.5f, startAngle, endAngle, slider); });

    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (10, 24).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (39, 39).getAlpha(), 0);
}

TEST (TolvLookAndFeelKnob, FaceScaledOnceMatchesTheFaceStretchedOnEveryPaint)
{
    // The editor's knob sizes at 960, 1280 and 1920 wide, at whole and half-pixel centres,
    // drawn by one look-and-feel in turn so that sizes come back after others.
    const juce::Rectangle<int> areas[] = { { 0, 0, 182, 182 }, { 3, 0, 80, 58 }, { 0, 0, 136, 136 }, { 1, 2, 60, 44 },
                                           { 0, 0, 273, 273 }, { 0, 1, 121, 87 }, { 0, 0, 182, 182 }, { 0, 0, 137, 137 } };
    // One look-and-feel draws every area in turn, so its cached faces are reused and rescaled as
    // sizes come back; 182 x 182 appears twice.
    TolvLookAndFeel cached;
    juce::Slider slider;

    for (const auto& a : areas)
    {
        const auto draw = [&] (TolvLookAndFeel& lookAndFeel)
        {
            // The image reaches one pixel past the area's right and bottom, so offset areas fit
            // whole.
            return pixel_probe::render (a.getRight() + 1, a.getBottom() + 1, [&] (juce::Graphics& g)
                                        { lookAndFeel.drawRotarySlider (g, a.getX(), a.getY(), a.getWidth(), a.getHeight(),
                                                                        0.3f, startAngle, endAngle, slider); });
        };

        const auto fromCache = draw (cached);
        // Caches are off only while direct is built and drawn, then switched back on so the next
        // fromCache draw still uses them.
        editor_internal::setDrawingCachesEnabledForTesting (false);
        TolvLookAndFeel direct;
        const auto stretched = draw (direct);
        editor_internal::setDrawingCachesEnabledForTesting (true);

        // Each pixel channel may differ by at most 1 between the cached and the stretched face.
        EXPECT_LE (pixel_probe::maxChannelDifference (fromCache, stretched), 1) << a.toString();
    }
}

//==============================================================================
// Switches

struct SwitchProbe
{
    // The editor's switch size: housing 49 x 120, centre x 27.5, lamp (16.72, 18, 21.56, 7),
    // slot from y 36 to 114, lever 50.28 high at y 39.5 (on) or 60.22 (off).
    static constexpr int width = 55, height = 126;

    // Attaches the probe's look-and-feel to a fresh button of the editor's switch size, renders
    // it, and detaches the look-and-feel before the button goes out of scope.
    juce::Image paint (bool on)
    {
        juce::ToggleButton button ("MONO LOWS");
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (width, height);
        button.setToggleState (on, juce::dontSendNotification);
        auto image = pixel_probe::render (button);
        button.setLookAndFeel (nullptr);
        return image;
    }

    static bool leverAt (const juce::Image& image, float y)
    {
        // Lever greys against the near-black slot.
        return pixel_probe::at (image, 27.5f, y).getGreen() > 18;
    }

    TolvLookAndFeel lookAndFeel;
};

TEST (TolvLookAndFeelSwitch, OnLightsTheLampAndRaisesTheLever)
{
    SwitchProbe probe;
    const auto image = probe.paint (true);

    // The lamp spans x 16.72 to 38.28 and y 18 to 25, so (27.5, 21.5) is its middle and x 14.5
    // lies just outside it, in the glow.
    const auto lamp = pixel_probe::at (image, 27.5f, 21.5f);
    EXPECT_GT (lamp.getRed(), 200);
    EXPECT_GT (lamp.getGreen(), 140);

    const auto glow = pixel_probe::at (image, 14.5f, 21.5f); // left of the lamp, inside its glow
    EXPECT_GT (glow.getRed(), 30);
    EXPECT_GT (glow.getRed(), glow.getBlue() + 15);

    // When on, the lever runs from y 39.5 to 89.78, covering 45.5 and 80.5 but not 100.5.
    EXPECT_TRUE (SwitchProbe::leverAt (image, 45.5f));
    EXPECT_TRUE (SwitchProbe::leverAt (image, 80.5f));
    EXPECT_FALSE (SwitchProbe::leverAt (image, 100.5f));
}

TEST (TolvLookAndFeelSwitch, OffDarkensTheLampAndDropsTheLever)
{
    SwitchProbe probe;
    const auto image = probe.paint (false);

    const auto lamp = pixel_probe::at (image, 27.5f, 21.5f);
    EXPECT_LT (lamp.getRed(), 40);

    EXPECT_LT (pixel_probe::at (image, 14.5f, 21.5f).getRed(), 15);

    // When off, the lever runs from 60.22 to 110.5, inside the slot that ends at 114. So 45.5 lies
    // above it, while 65.5 and 100.5 lie on it.
    EXPECT_FALSE (SwitchProbe::leverAt (image, 45.5f));
    EXPECT_TRUE (SwitchProbe::leverAt (image, 65.5f));
    EXPECT_TRUE (SwitchProbe::leverAt (image, 100.5f));
}
} // namespace
