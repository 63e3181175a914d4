#pragma once

#include "MassDisplayRig.h"

#include "editor/EmbeddedImages.h"
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace massdisplay_test
{
inline juce::Image paintDisplay (MassDisplay& display, int width, int height)
{
    display.setSize (width, height);
    return pixel_probe::render (width, height, [&display] (juce::Graphics& g) { display.paint (g); });
}

/** Paints through a context that scales by the given display scale, into an image of the
    device size. */
inline juce::Image paintDisplayScaled (MassDisplay& display, int width, int height, float scale)
{
    display.setSize (width, height);
    const auto deviceWidth = (int) std::ceil ((float) width * scale), deviceHeight = (int) std::ceil ((float) height * scale);
    return pixel_probe::render (deviceWidth, deviceHeight, [&] (juce::Graphics& g)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        display.paint (g);
    });
}

/** The largest difference of any channel of any pixel, -1 for images of different sizes. */
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int i = 0; i < a.getWidth() * pa.pixelStride; ++i)
            largest = std::max (largest, std::abs ((int) pa.getLinePointer (y)[i] - (int) pb.getLinePointer (y)[i]));

    return largest;
}

/** The picture as painted with and without the kept plot layers; the display keeps them after. */
inline std::pair<juce::Image, juce::Image> paintWithAndWithoutLayers (MassDisplay& display, int width, int height, float scale)
{
    display.setPlotLayersKeptForTesting (false);
    auto generic = paintDisplayScaled (display, width, height, scale);
    display.setPlotLayersKeptForTesting (true);
    return { paintDisplayScaled (display, width, height, scale), std::move (generic) };
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
        && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

/** The smallest rectangle holding every pixel of the area that the test accepts. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area,
                                       const std::function<bool (juce::Colour)>& isInk)
{
    juce::Rectangle<int> bounds;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk (image.getPixelAt (x, y)))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion (juce::Rectangle<int> (x, y, 1, 1));

    return bounds;
}

/** Inside the region only the plot background and the overlay picture may show: the picture
    stretched over the plot (54, 46, 852, 217) less 1.5 % of its width and 3.5 % of its
    height on each side, at the given opacity. Without a picture, the bare background. */
inline void expectOverlayRegion (const juce::Image& painted, juce::Rectangle<int> region, float opacity)
{
    juce::Image expected (juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colour (0xff010a0b));

        if (const auto& overlay = editor_internal::getOverlayImage(); overlay.isValid())
        {
            g.setOpacity (opacity);
            g.drawImage (overlay, juce::Rectangle<float> (54.0f, 46.0f, 852.0f, 217.0f).reduced (12.78f, 7.595f),
                         juce::RectanglePlacement::stretchToFit);
        }
    }

    int mismatches = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (! near (painted.getPixelAt (x, y), expected.getPixelAt (x, y), 1) && ++mismatches <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << painted.getPixelAt (x, y).toDisplayString (true)
                              << " instead of " << expected.getPixelAt (x, y).toDisplayString (true);

    EXPECT_EQ (mismatches, 0);
}

/** Where the input glow is saturated (alpha 0.7) the painted plot must show it nearly at
    full strength, so the glow cannot have been drawn at a leftover opacity. */
inline void expectSaturatedGlowShows (MassDisplay& display)
{
    const auto alphas = alphaBytes (display.getInputImage());
    ASSERT_FALSE (alphas.empty());

    const auto w = MassDisplay::imageWidth, h = MassDisplay::imageHeight;
    const auto saturated = [&] (int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (alphas[(size_t) ((y + dy) * w + x + dx)] != 178)
                    return false;
        return true;
    };

    // The deepest saturated spot lies well below the curve and its strokes.
    int bestX = -1, bestY = -1;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (saturated (x, y) && y > bestY)
                bestX = x, bestY = y;

    ASSERT_GE (bestY, 0) << "no saturated glow";

    const auto painted = paintDisplay (display, 960, 302);
    const auto px = 54.0f + ((float) bestX + 0.5f) * 852.0f / (float) w;
    const auto py = 46.0f + ((float) bestY + 0.5f) * 217.0f / (float) h;

    // 0.7 of cyan's blue (239) over the dark plot is about 170; at opacity 0.12 it would be near 40.
    EXPECT_GE ((int) painted.getPixelAt ((int) px, (int) py).getBlue(), 150) << px << ", " << py;
}
} // namespace massdisplay_test
