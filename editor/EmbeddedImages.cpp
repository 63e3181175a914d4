#include "EmbeddedImages.h"

namespace editor_internal
{
const juce::Image& getChassisImage()
{
    static const juce::Image image;
    return image;
}

const juce::Image& getKnobFaceImage()
{
    static const juce::Image image;
    return image;
}

const juce::Image& getOverlayImage()
{
    static const juce::Image image;
    return image;
}
} // namespace editor_internal
