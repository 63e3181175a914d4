#pragma once

#include <juce_graphics/juce_graphics.h>

namespace editor_internal
{
/** The artwork compiled into every deliverable, each decoded once on first use and kept
    for the module's life. An image that fails to decode stays invalid; callers check. */
const juce::Image& getChassisImage();
const juce::Image& getKnobFaceImage();
const juce::Image& getOverlayImage();

/** Test seam. getEmbeddedImageDecodeCount() counts every decode attempt in this module,
    failed ones included. After failEmbeddedImageDecodesForTesting(), every image not yet
    decoded decodes from a damaged copy of its bytes and so stays invalid; call it before
    anything is drawn, in a test executable of its own, since it cannot be undone. */
int getEmbeddedImageDecodeCount() noexcept;
void failEmbeddedImageDecodesForTesting() noexcept;
} // namespace editor_internal
