#pragma once

#include <juce_graphics/juce_graphics.h>

namespace editor_internal
{
#if JUCE_MAJOR_VERSION >= 8
using FontOptions = juce::FontOptions;
#else
/** JUCE 7 has no juce::FontOptions: this stand-in gives the default typeface by height and
    style, so drawing code reads `juce::Font (FontOptions (12.0f).withStyle ("Bold"))` on both. */
class FontOptions
{
public:
    explicit FontOptions (float heightToUse) : height (heightToUse) {}

    FontOptions withStyle (const juce::String& styleToUse) const
    {
        auto copy = *this;
        copy.style = styleToUse;
        return copy;
    }

    operator juce::Font() const
    {
        return juce::Font (height, style == "Bold" ? juce::Font::bold : juce::Font::plain);
    }

private:
    float height;
    juce::String style { "Regular" };
};
#endif
} // namespace editor_internal
