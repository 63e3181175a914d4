/*
 * Forwards each mouse event to juce::Slider first, then reports it through onActivity, with
 * released true only on mouse-up.
 */
#include "TorvanelKnobSlider.h"

namespace editor_internal
{
void TorvanelKnobSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    reportActivity (false);
}

void TorvanelKnobSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    reportActivity (false);
}

void TorvanelKnobSlider::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    juce::Slider::mouseDown (e);
    reportActivity (false);
}

void TorvanelKnobSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    pressed = false;
    reportActivity (true);
}

void TorvanelKnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The base mouseUp is called instead of the base double-click handler, so juce::Slider's
    // return-to-default never runs and onEditRequest opens typed entry.
    juce::Slider::mouseUp (e);
    pressed = false;

    if (onEditRequest != nullptr)
        onEditRequest (*this);
}

void TorvanelKnobSlider::reportActivity (bool released)
{
    if (onActivity != nullptr)
        onActivity (*this, released);
}
} // namespace editor_internal
