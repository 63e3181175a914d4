/*
 * The plug-in's editor window, holding rotary knobs and switches bound to the processor's
 * parameters, a preset bar, two level meters and an energy display. Each knob reports hover,
 * press, release and double-click to handleKnobActivity and handleEditRequest. These drive one
 * value popup and one shared text editor for typed entry, which commitValueEdit or cancelValueEdit
 * ends. timerCallback is where periodic refreshing happens. The panel is drawn into a cached
 * layer, and paint draws only the preset label afresh.
 */
#pragma once

#include "CachedLayer.h"
#include "MassDisplay.h"
#include "SegmentMeter.h"
#include "TolvLookAndFeel.h"
#include "TorvanelKnobSlider.h"

#include "preset_library/PresetNameCache.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Only a reference to the processor is kept, so a forward declaration is enough here.
class TorvanelAudioProcessor;

/** The plug-in window: knobs, switches, preset bar, meters and the energy display, laid out
    in proportion to the width and refreshed by a 33 ms timer. */
class TorvanelAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                           private juce::Timer
{
public:
    using TorvanelKnobSlider = editor_internal::TorvanelKnobSlider;

    explicit TorvanelAudioProcessorEditor (TorvanelAudioProcessor& processorToEdit);
    ~TorvanelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    void setupKnob (TorvanelKnobSlider& knob, const juce::String& name);
    void handleKnobActivity (TorvanelKnobSlider& knob, bool released);
    void handleEditRequest (TorvanelKnobSlider& knob);
    void commitValueEdit();
    void cancelValueEdit();
    bool isValuePopupActive (TorvanelKnobSlider& knob);
    juce::Rectangle<int> getValuePopupBounds (TorvanelKnobSlider& knob);
    juce::String getValueText (TorvanelKnobSlider& knob);
    bool isLargeKnob (const TorvanelKnobSlider* knob) const;
    juce::String getParameterId (const TorvanelKnobSlider& knob) const;

    void paintPanel (juce::Graphics& g);
    void paintPanelLayers (juce::Graphics& g);
    juce::Rectangle<int> getPresetLabelBounds() const;

    void stepPreset (int delta);
    juce::String getPresetLabelText();
    void showPresetMenu();

    TorvanelAudioProcessor& processorRef;

    // Declared before every control, so by C++ member destruction order it outlives the knobs and
    // buttons that may still draw with it.
    std::unique_ptr<editor_internal::TolvLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<editor_internal::MassDisplay> massDisplay;
    std::unique_ptr<editor_internal::SegmentMeter> inputMeter;
    std::unique_ptr<editor_internal::SegmentMeter> outputMeter;

    // Each knob is prepared through setupKnob with its name, which wires its activity and edit
    // callbacks.
    TorvanelKnobSlider depthKnob, weightKnob, biteKnob, movementKnob, mixKnob, outputKnob;

    juce::ToggleButton monoLowsToggle { "MONO LOWS" };
    juce::ToggleButton followToggle { "FOLLOW" };
    juce::ToggleButton driveToggle { "DRIVE" };
    juce::ToggleButton killTrenchToggle { "KILL TRENCH" };

    juce::TextButton previousPresetButton { "<" };
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton initButton { "INIT" };
    juce::TextButton presetMenuButton { "..." };

    // Declared after the knobs and toggles, so these attachments are destroyed first and never
    // reach a control that is already gone.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoLowsAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> followAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> driveAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> killTrenchAttachment;

    // One editor is shared by all knobs; editingKnob says which knob it is editing at the moment.
    juce::TextEditor valueEditor;
    // Points at one of the six knob members, or is null when no typed entry is open.
    TorvanelKnobSlider* editingKnob = nullptr;
    TorvanelKnobSlider* hoverKnob = nullptr;
    juce::uint32 hoverUntilMs = 0;
    bool anyValuePopupActive = false;
    juce::String presetLabelText;
    PresetNameCache presetNames; // the label asks on every tick

    // Everything paint draws except the preset label; drawn afresh when the layout or the
    // chassis texture's validity changes.
    editor_internal::CachedLayer panelLayer;
    bool panelLayerHasChassis = false;

    // Lets tests reach the private state without widening the public interface.
    friend struct TorvanelEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvanelAudioProcessorEditor)
};
