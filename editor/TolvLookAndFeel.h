#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace editor_internal
{
/** The editor's look: buttons, switches, knobs and tooltips. Its only state is the knob
    face scaled to the sizes it was last drawn at, so one instance serves every child. */
class TolvLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    TolvLookAndFeel();
    ~TolvLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    void drawKnobFace (juce::Graphics& g, const juce::Image& face, juce::Rectangle<float> area);

    // The knob face stretched once per knob size and sub-pixel offset, since stretching the
    // large picture on every knob repaint is the costly part of a knob.
    struct ScaledKnobFace
    {
        juce::Rectangle<float> area; // relative to the image's origin, which lies on a whole pixel
        juce::Image image;
    };

    std::vector<ScaledKnobFace> scaledKnobFaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvLookAndFeel)
};
} // namespace editor_internal
