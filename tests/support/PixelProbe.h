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
