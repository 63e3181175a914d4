#pragma once

#include <juce_graphics/juce_graphics.h>

namespace editor_internal
{
/** The four base colours every drawing in the editor starts from. */
struct Palette
{
    static inline const juce::Colour cyan  { 0xff39d6ef };
    static inline const juce::Colour amber { 0xffffb147 };
    static inline const juce::Colour sand  { 0xffd9c9a3 };
    static inline const juce::Colour text  { 0xffdce5e0 };
};
} // namespace editor_internal
