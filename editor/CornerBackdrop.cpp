/*
 * Lets a child be opaque while the parent still shows through its rounded corners. Every instance
 * registers itself in one static list, so the drawing-cache switch can reset each child's opacity.
 * paint() replays the parent's painter, clipped to the corners and the edge pixels.
 */
#include "CornerBackdrop.h"

#include "DrawingCaches.h"

#include <algorithm>
#include <vector>

namespace editor_internal
{
namespace
{
// Only touched on the message thread, where components live.
std::vector<CornerBackdrop*>& liveBackdrops()
{
    static std::vector<CornerBackdrop*> backdrops;
    return backdrops;
}
} // namespace

CornerBackdrop::CornerBackdrop (juce::Component& childToPaintFor) : child (childToPaintFor)
{
    liveBackdrops().push_back (this);
}

CornerBackdrop::~CornerBackdrop()
{
    auto& backdrops = liveBackdrops();
    backdrops.erase (std::remove (backdrops.begin(), backdrops.end(), this), backdrops.end());
}

void CornerBackdrop::set (std::function<void (juce::Graphics&)> paintParent)
{
    paintParentFn = std::move (paintParent);
    updateOpacity();
}

void CornerBackdrop::followDrawingCachesSwitch()
{
    for (auto* backdrop : liveBackdrops())
        backdrop->updateOpacity();
}

void CornerBackdrop::updateOpacity()
{
    // The child is opaque only with a painter and with caches on; otherwise the framework paints
    // the parent under the child itself.
    child.setOpaque (paintParentFn != nullptr && areDrawingCachesEnabled());
}

void CornerBackdrop::paint (juce::Graphics& g, int cornerSize) const
{
    if (! child.isOpaque())
        return;

    // The fill leaves the outermost pixels short of full cover too, not just the corners.
    const auto bounds = child.getLocalBounds();
    juce::RectangleList<int> behindEdges (bounds);
    // For 100 by 50 with corners of 10, subtracting the two crosses leaves four 10 by 10 squares
    // and the one-pixel border.
    behindEdges.subtract (bounds.reduced (cornerSize, 1));
    behindEdges.subtract (bounds.reduced (1, cornerSize));

    juce::Graphics::ScopedSaveState state (g);

    if (! g.reduceClipRegion (behindEdges))
        return;

    g.setOrigin (-child.getPosition());
    paintParentFn (g);
}
} // namespace editor_internal
