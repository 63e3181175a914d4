#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace editor_internal
{
/** A rotary slider that tells its owner when the mouse enters, leaves, presses, releases or
    double-clicks it; the editor turns that into the value read-out and typed entry. */
class TorvanelKnobSlider final : public juce::Slider
{
public:
    TorvanelKnobSlider() = default;
    ~TorvanelKnobSlider() override = default;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Ends the press like a release, but never resets to the default value: a double click
        opens typed entry instead. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** Called with false on enter, exit and press, with true on release. */
    std::function<void (TorvanelKnobSlider&, bool released)> onActivity;
    std::function<void (TorvanelKnobSlider&)> onEditRequest;
    bool pressed = false;

private:
    void reportActivity (bool released);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvanelKnobSlider)
};
} // namespace editor_internal
