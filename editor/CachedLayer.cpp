/*
 * Caches an opaque layer as one RGB image at device resolution. draw() repaints the layer through
 * the callback only when the image is empty or the scale or size has changed, then copies the
 * image unscaled. With the drawing caches off, it paints straight through instead.
 */
#include "CachedLayer.h"

#include "DrawingCaches.h"

namespace editor_internal
{
void CachedLayer::draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (! areDrawingCachesEnabled())
    {
        paintLayer (g);
        return;
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // At scale 1.25 a width of 300 gives a 375-pixel image; jmax gives a zero size one pixel, so
    // the image can still be made.
    if (! image.isValid() || scale != imageScale || width != imageWidth || height != imageHeight)
    {
        image = juce::Image (juce::Image::RGB,
                             juce::jmax (1, (int) std::ceil (scale * (float) width)),
                             juce::jmax (1, (int) std::ceil (scale * (float) height)),
                             true);
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintLayer (imageGraphics);
        imageScale = scale;
        imageWidth = width;
        imageHeight = height;
    }

    // Undoing the scale leaves a whole-pixel translation, which the renderer copies.
    juce::Graphics::ScopedSaveState devicePixels (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setOpacity (1.0f);
    g.drawImageAt (image, 0, 0);
}
} // namespace editor_internal
