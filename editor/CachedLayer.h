#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace editor_internal
{
/** Opaque drawing that stays the same from paint to paint, kept as one image in the
    device's pixels and copied; without alpha, the copy is a plain one. It is drawn afresh when the component's size or the display scale
    changes; its owner calls forget() when anything else it shows changes. */
class CachedLayer
{
public:
    /** Draws the layer of a component of the given size at the context's origin. */
    void draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& paintLayer);

    void forget() { image = {}; }

private:
    juce::Image image;
    float imageScale = 0.0f;
    int imageWidth = 0, imageHeight = 0;
};
} // namespace editor_internal
