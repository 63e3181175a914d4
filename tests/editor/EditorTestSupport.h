/*
 * Provides the shared support for the editor tests. EditorAccess reaches the editor's private
 * members and methods, and EditorFixture builds a processor and its editor as a host would. The
 * free functions put a component on screen as the active window, synthesise mouse events, switch
 * the drawing caches off for a scope, and render the editor into an image at a given pixel scale.
 */
#pragma once

#include "audio_engine/TorvanelAudioProcessor.h"
#include "editor/TorvanelAudioProcessorEditor.h"

#include "editor/DrawingCaches.h"

#include "support/MessageLoop.h"
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

/** The editor's private parts, for tests only. */
struct TorvanelEditorTestAccess
{
    using Editor = TorvanelAudioProcessorEditor;
    using Knob = editor_internal::TorvanelKnobSlider;

    /* Each accessor returns a reference or pointer into the editor passed in, valid only while
       that editor lives. */
    static Knob& depthKnob (Editor& e)    { return e.depthKnob; }
    static Knob& weightKnob (Editor& e)   { return e.weightKnob; }
    static Knob& biteKnob (Editor& e)     { return e.biteKnob; }
    static Knob& movementKnob (Editor& e) { return e.movementKnob; }
    static Knob& mixKnob (Editor& e)      { return e.mixKnob; }
    static Knob& outputKnob (Editor& e)   { return e.outputKnob; }

    static juce::ToggleButton& monoLowsToggle (Editor& e)   { return e.monoLowsToggle; }
    static juce::ToggleButton& followToggle (Editor& e)     { return e.followToggle; }
    static juce::ToggleButton& driveToggle (Editor& e)      { return e.driveToggle; }
    static juce::ToggleButton& killTrenchToggle (Editor& e) { return e.killTrenchToggle; }

    static juce::TextButton& previousPresetButton (Editor& e) { return e.previousPresetButton; }
    static juce::TextButton& nextPresetButton (Editor& e)     { return e.nextPresetButton; }
    static juce::TextButton& saveButton (Editor& e)           { return e.saveButton; }
    static juce::TextButton& initButton (Editor& e)           { return e.initButton; }
    static juce::TextButton& presetMenuButton (Editor& e)     { return e.presetMenuButton; }

    /* These three are held through pointers and dereferenced here, so they must be set before use. */
    static juce::Component& massDisplay (Editor& e) { return *e.massDisplay; }
    static juce::Component& inputMeter (Editor& e)  { return *e.inputMeter; }
    static juce::Component& outputMeter (Editor& e) { return *e.outputMeter; }

    /** Leaves painting under the display and the meters to the framework again. */
    static void removeBackdrops (Editor& e)
    {
        e.massDisplay->setBackdrop (nullptr);
        e.inputMeter->setBackdrop (nullptr);
        e.outputMeter->setBackdrop (nullptr);
    }
    static juce::TextEditor& valueEditor (Editor& e) { return e.valueEditor; }

    static Knob* editingKnob (Editor& e) { return e.editingKnob; }
    static Knob* hoverKnob (Editor& e)   { return e.hoverKnob; }
    static juce::uint32 hoverUntilMs (Editor& e) { return e.hoverUntilMs; }
    /* Writes both fields directly. untilMs is a deadline on juce::Time::getMillisecondCounter; the
       timer tests set it a second ahead or a millisecond behind. */
    static void setHover (Editor& e, Knob* knob, juce::uint32 untilMs) { e.hoverKnob = knob; e.hoverUntilMs = untilMs; }

    /* Runs the timer callback once on the calling thread, without waiting for the timer. */
    static void tick (Editor& e) { e.timerCallback(); }
    static bool isTimerRunning (Editor& e) { return e.isTimerRunning(); }
    static int getTimerInterval (Editor& e) { return e.getTimerInterval(); }

    static juce::Rectangle<int> popupBounds (Editor& e, Knob& k) { return e.getValuePopupBounds (k); }
    static bool isPopupActive (Editor& e, Knob& k)              { return e.isValuePopupActive (k); }
    static juce::String valueText (Editor& e, Knob& k)          { return e.getValueText (k); }

    static void stepPreset (Editor& e, int delta)   { e.stepPreset (delta); }
    static juce::String presetLabelText (Editor& e) { return e.getPresetLabelText(); }
    /* Reads the field the editor keeps, unlike presetLabelText, which calls getPresetLabelText. */
    static juce::String storedLabelText (Editor& e) { return e.presetLabelText; }
    static void showPresetMenu (Editor& e)          { e.showPresetMenu(); }
};

using EditorAccess = TorvanelEditorTestAccess;

/** A processor with its editor, as a host would open it. */
class EditorFixture : public ::testing::Test
{
protected:
    /* processor is declared before editor, so it is built first and destroyed last, and the editor
       never outlives its processor. */
    EditorFixture()
        : processor (std::make_unique<TorvanelAudioProcessor>()),
          editor (makeEditor (*processor))
    {
    }

    static std::unique_ptr<TorvanelAudioProcessorEditor> makeEditor (TorvanelAudioProcessor& p)
    {
        return std::unique_ptr<TorvanelAudioProcessorEditor> (
            dynamic_cast<TorvanelAudioProcessorEditor*> (p.createEditor()));
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        /* Dereferenced without a check, so id must name an existing parameter. */
        return *processor->parameterState.getParameter (id);
    }

    float plainValue (const juce::String& id)
    {
        return processor->parameterState.getRawParameterValue (id)->load();
    }

    std::unique_ptr<TorvanelAudioProcessor> processor;
    std::unique_ptr<TorvanelAudioProcessorEditor> editor;
};

/** Puts a component on the (virtual) screen as the active window, as a user's click would:
    menus and keyboard focus only work inside the active application. */
inline bool showAsActiveWindow (juce::Component& component)
{
    component.addToDesktop (0);
    component.setVisible (true);

    /* Up to 100 attempts of 10 ms each, so it gives up after about one second and returns false. */
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        runMessageLoopFor (10);

        if (auto* peer = component.getPeer(); peer != nullptr && peer->isFocused())
            return true;

        /* Raises the window and asks for focus again after each failed check. */
        component.toFront (true);
    }

    return false;
}

/** Synthesises mouse events for a component, as the framework would deliver them. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component,
                                        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                        int numberOfClicks = 1)
{
    /* The centre of the component serves as both the event position and the mouse-down position,
       and one time stamp as both event and mouse-down time, so the event reads as a click without
       a drag. */
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, centre, now, numberOfClicks, false);
}

/** Draws everything directly for as long as it lives. */
struct DirectDrawing
{
    /* Only flips a global switch, and re-enables the caches on destruction, so direct drawing
       lasts exactly as long as the object's scope. */
    DirectDrawing()  { editor_internal::setDrawingCachesEnabledForTesting (false); }
    ~DirectDrawing() { editor_internal::setDrawingCachesEnabledForTesting (true); }
};

/** The whole editor with its children, as a display of the given pixel scale shows it. */
inline juce::Image renderEditor (TorvanelAudioProcessorEditor& editor, float scale = 1.0f)
{
    /* The image size rounds up so a fractional scaled edge still gets a pixel: 1000 x 562 at scale
       1.25 gives 1250 x 703. The transform lets the editor paint in its own coordinates, and false
       keeps the editor's alpha level applied. */
    return pixel_probe::render ((int) std::ceil ((float) editor.getWidth() * scale),
                                (int) std::ceil ((float) editor.getHeight() * scale),
                                [&] (juce::Graphics& g)
                                {
                                    g.addTransform (juce::AffineTransform::scale (scale));
                                    editor.paintEntireComponent (g, false);
                                });
}
