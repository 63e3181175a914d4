#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace editor_internal
{
/** The editor's look: buttons, switches, knobs and tooltips. */
class TolvLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    TolvLookAndFeel();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvLookAndFeel)
};
} // namespace editor_internal
