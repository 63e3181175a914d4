#pragma once

#include <juce_graphics/juce_graphics.h>

namespace editor_internal
{
/** The artwork compiled into every deliverable, each decoded once on first use and kept
    for the module's life. An image that fails to decode stays invalid; callers check. */
const juce::Image& getChassisImage();
const juce::Image& getKnobFaceImage();
const juce::Image& getOverlayImage();
} // namespace editor_internal
