#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace editor_internal
{
/** Lets a child with rounded corners be opaque: it paints what its parent shows behind the
    corners and edges itself, so the framework no longer paints the parent under the whole
    child. Like the drawing caches, it only acts while they are enabled. */
class CornerBackdrop
{
public:
    explicit CornerBackdrop (juce::Component& childToPaintFor);
    ~CornerBackdrop();

    /** paintParent draws the parent at the context's origin; the child is opaque while one
        is set. */
    void set (std::function<void (juce::Graphics&)> paintParent);

    /** Paints the parent behind the child's corner squares of the given size and its
        outermost pixels. */
    void paint (juce::Graphics& g, int cornerSize) const;

    /** Brings every child's opacity in line with the drawing-cache switch. */
    static void followDrawingCachesSwitch();

private:
    void updateOpacity();

    juce::Component& child;
    std::function<void (juce::Graphics&)> paintParentFn;

    JUCE_DECLARE_NON_COPYABLE (CornerBackdrop)
};
} // namespace editor_internal
