#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Renders into a transparent software image and reads back single pixels, so drawing is
    checked by what lands on screen rather than by which calls were made. */
namespace pixel_probe
{
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::Image render (juce::Component& component)
{
    return render (component.getWidth(), component.getHeight(),
                   [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

/** The largest difference of any stored 8-bit channel (premultiplied, as drawn) between two
    ARGB pictures of one size; 256 when they differ in size or format. */
inline int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != juce::Image::ARGB || b.getFormat() != juce::Image::ARGB)
        return 256;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int i = 0; i < a.getWidth() * 4; ++i)
            largest = juce::jmax (largest, std::abs ((int) da.getLinePointer (y)[i] - (int) db.getLinePointer (y)[i]));

    return largest;
}

/** The pixel that contains the point (x, y). */
inline juce::Colour at (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

/** The strongest blue among the 3x3 pixels around the point: a thin anti-aliased line
    shows up somewhere in it however it falls on the pixel grid. */
inline int maxBlueAround (const juce::Image& image, float x, float y)
{
    const auto cx = (int) std::floor (x);
    const auto cy = (int) std::floor (y);
    int best = 0;

    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            best = juce::jmax (best, (int) image.getPixelAt (cx + dx, cy + dy).getBlue());

    return best;
}
} // namespace pixel_probe
