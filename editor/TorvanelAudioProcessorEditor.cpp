/*
 * Builds and lays out the plug-in editor: six knobs and four switches bound to the processor's
 * parameter state through attachments, preset buttons and a menu, two meters and a display. A 33
 * ms timer repaints the meters and display, repaints the preset label band when its text changes,
 * and repaints the whole editor when the set of knobs showing their value turns empty or
 * non-empty. Each knob's caption shows its name, or its value while pressed, hovered, just
 * released or being typed into; typing goes through one shared text editor that commitValueEdit
 * turns into a parameter change. The panel is handed to panelLayer for reuse, and paint draws the
 * preset label over it.
 */
#include "TorvanelAudioProcessorEditor.h"

#include "EmbeddedImages.h"
#include "FontOptionsCompat.h"
#include "Palette.h"

#include "audio_engine/NumberText.h"
#include "audio_engine/TorvanelAudioProcessor.h"

#include <cmath>

using editor_internal::FontOptions;
using editor_internal::Palette;

namespace
{
// Every scaled term is rounded on its own, so neighbouring controls keep whole-pixel gaps.
struct LayoutScale
{
    // Scale relative to a 1280-wide layout: at width 960, s is 0.75 and R (26) is 20, from 19.5
    // rounded.
    explicit LayoutScale (int width) : s ((float) width / 1280.0f) {}

    int operator() (int k) const { return juce::roundToInt ((float) k * s); }

    float s;
};

// Truncates where roundedFraction rounds: 0.39 of 1281 is 499.59, giving 499 here and 500 there.
int truncatedFraction (int x, float f) { return (int) ((float) x * f); }
int roundedFraction (int x, float f)   { return (int) std::roundf ((float) x * f); }

juce::Font boldFont (float height)    { return juce::Font (FontOptions (height).withStyle ("Bold")); }
juce::Font regularFont (float height) { return juce::Font (FontOptions (height)); }

// A 14-pixel screw head with a rim and one diagonal slot, centred on (cx, cy) in unscaled pixels.
void drawScrew (juce::Graphics& g, float cx, float cy)
{
    g.setColour (juce::Colour (0xff050e0f));
    g.fillEllipse (cx - 7.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour (juce::Colour (0xff526966));
    g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 1.0f);
    g.setColour (juce::Colour (0xff081415));
    g.drawLine (cx - 3.5f, cy - 3.5f, cx + 3.5f, cy + 3.5f, 1.2f);
}
} // namespace

TorvanelAudioProcessorEditor::TorvanelAudioProcessorEditor (TorvanelAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit)
{
    // Set on the editor, so each child without a look-and-feel of its own finds this one through
    // its parent.
    lookAndFeel = std::make_unique<editor_internal::TolvLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());

    // Tips appear after the mouse rests 650 ms, in a tooltip window attached to the editor.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 650);

    valueEditor.setMultiLine (false);
    valueEditor.setJustification (juce::Justification::centred);
    valueEditor.setFont (boldFont (11.5f));
    valueEditor.setColour (juce::TextEditor::textColourId, Palette::text.brighter (0.16f));
    valueEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff050f10));
    valueEditor.setColour (juce::TextEditor::outlineColourId, Palette::sand.withAlpha ((juce::uint8) 199));
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, Palette::amber.withAlpha ((juce::uint8) 230));
    // Allows at most 18 characters, and only digits, sign, point, percent, space and the letters
    // of dB.
    valueEditor.setInputRestrictions (18, "0123456789.+-% dBDb");
    valueEditor.onReturnKey = [this] { commitValueEdit(); };
    valueEditor.onEscapeKey = [this] { cancelValueEdit(); };
    // Clicking away commits rather than cancels; the guard skips it when a commit or cancel has
    // already cleared editingKnob and hidden the editor.
    valueEditor.onFocusLost = [this]
    {
        if (editingKnob != nullptr)
            commitValueEdit();
    };
    addChildComponent (valueEditor);

    massDisplay = std::make_unique<editor_internal::MassDisplay> (processorRef);
    inputMeter = std::make_unique<editor_internal::SegmentMeter> (processorRef, true);
    outputMeter = std::make_unique<editor_internal::SegmentMeter> (processorRef, false);
    addAndMakeVisible (*massDisplay);
    addAndMakeVisible (*inputMeter);
    addAndMakeVisible (*outputMeter);

    // They repaint on every tick; painting the panel only behind their corners spares
    // copying it under them each time.
    massDisplay->setBackdrop ([this] (juce::Graphics& g) { paintPanel (g); });
    inputMeter->setBackdrop ([this] (juce::Graphics& g) { paintPanel (g); });
    outputMeter->setBackdrop ([this] (juce::Graphics& g) { paintPanel (g); });

    setupKnob (depthKnob, "DEPTH");
    setupKnob (weightKnob, "WEIGHT");
    setupKnob (biteKnob, "BITE");
    setupKnob (movementKnob, "MOVEMENT");
    setupKnob (mixKnob, "MIX");
    setupKnob (outputKnob, "OUTPUT");

    depthKnob.setTooltip ("Octave-down, level-following sub foundation.");
    weightKnob.setTooltip ("Low-mid weight and stereo harmonics.");
    biteKnob.setTooltip ("Upper-bass harmonics and edge.");
    movementKnob.setTooltip ("Envelope-reactive pitch and harmonic motion.");
    mixKnob.setTooltip ("Blend original and processed signal.");
    outputKnob.setTooltip ("Final output trim.");

    // Clicking flips the toggle state, which the ButtonAttachments below pass on to the
    // parameters.
    for (auto* toggle : { &monoLowsToggle, &followToggle, &driveToggle, &killTrenchToggle })
    {
        addAndMakeVisible (*toggle);
        toggle->setClickingTogglesState (true);
    }

    monoLowsToggle.setTooltip ("Mono-sums the source low band.");
    followToggle.setTooltip ("Track one octave below source. Off: fixed 55 Hz.");
    driveToggle.setTooltip ("Wet-only final saturation.");
    killTrenchToggle.setTooltip ("24 dB/oct high-pass at 20 Hz to remove infrasonic rumble.");

    for (auto* button : { &previousPresetButton, &nextPresetButton, &saveButton, &initButton, &presetMenuButton })
    {
        addAndMakeVisible (*button);
        button->setColour (juce::TextButton::buttonOnColourId, Palette::amber);
    }

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    auto& state = processorRef.parameterState;

    // Parameter IDs come from getParameterId, so this knob list and its branches must stay in
    // step.
    for (auto* knob : { &depthKnob, &weightKnob, &biteKnob, &movementKnob, &mixKnob, &outputKnob })
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (state, getParameterId (*knob), *knob));

    monoLowsAttachment = std::make_unique<ButtonAttachment> (state, "monoLows", monoLowsToggle);
    followAttachment = std::make_unique<ButtonAttachment> (state, "follow", followToggle);
    driveAttachment = std::make_unique<ButtonAttachment> (state, "drive", driveToggle);
    killTrenchAttachment = std::make_unique<ButtonAttachment> (state, "killTrench", killTrenchToggle);

    previousPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    // Saves under the current preset's name; repaint redraws the label at once rather than waiting
    // for the timer.
    saveButton.onClick = [this]
    {
        const auto name = processorRef.presetLibrary.currentPresetName;
        processorRef.presetLibrary.saveUserPreset (name);
        repaint();
    };
    initButton.onClick = [this]
    {
        processorRef.presetLibrary.loadInitPreset();
        repaint();
    };
    presetMenuButton.onClick = [this] { showPresetMenu(); };

    // Seeded here so the first timer tick only repaints the label band if the text has changed
    // since construction.
    presetLabelText = getPresetLabelText();

    // The panel covers every pixel, so nothing behind the editor needs painting.
    setOpaque (true);
    setResizable (true, true);
    // The limits and fixed ratio keep every size 16:9 between 960 by 540 and 1920 by 1080, and the
    // layout scales only from the width.
    setResizeLimits (960, 540, 1920, 1080);
    getConstrainer()->setFixedAspectRatio (16.0 / 9.0);
    setSize (1280, 720);
    // About 30 ticks a second.
    startTimer (33);
}

TorvanelAudioProcessorEditor::~TorvanelAudioProcessorEditor()
{
    // The framework only keeps a weak reference to the look-and-feel; detaching first keeps
    // JUCE's leak and dangling-pointer checks quiet while the members go.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TorvanelAudioProcessorEditor::resized()
{
    // Lays out every child from the width-based scale R and fractions of the height; the fractions
    // truncate except the preset row's a and p, which round like getPresetLabelBounds. At 1280 by
    // 720, R is the identity, the meters and display start at y 144 and are 302 high, and margin
    // is 160.
    const auto w = getWidth();
    const auto h = getHeight();
    const LayoutScale R (w);

    const auto y0 = truncatedFraction (h, 0.2f);
    const auto h0 = truncatedFraction (h, 0.42f);
    const auto margin = R (26) + R (106) + R (28);

    // The output meter mirrors the input one at the right edge, and the display fills the gap
    // between the margins, 960 wide at 1280.
    inputMeter->setBounds (R (28), y0, R (106), h0);
    outputMeter->setBounds (w - R (106) - R (28), y0, R (106), h0);
    massDisplay->setBounds (margin, y0, w - 2 * margin, h0);

    // Large knobs are o wide and spread evenly from x0, so the fourth one's left edge lands at x0
    // + r, 25 scaled pixels before the switch column at m. At width 1280, x0 is 48, m is 921, r is
    // 666 and the knobs sit at x 48, 270, 492 and 714.
    const auto x0 = R (28) + R (20);
    const auto m = truncatedFraction (w, 0.72f);
    const auto o = R (182);
    const auto r = juce::jmax (0, m - R (25) - x0 - o);
    const auto k = truncatedFraction (h, 0.65f);

    int i = 0;
    for (auto* knob : { &depthKnob, &weightKnob, &biteKnob, &movementKnob })
        knob->setBounds (x0 + (i++ * r) / 3, k, o, o);

    int j = 0;
    for (auto* toggle : { &monoLowsToggle, &followToggle, &driveToggle, &killTrenchToggle })
        toggle->setBounds (m + j++ * (R (55) + R (10)), k + R (6), R (55), R (126));

    // Mix and output sit under the switch row, 96 scaled pixels apart.
    mixKnob.setBounds (m, k + R (150), R (80), R (58));
    outputKnob.setBounds (m + R (96), k + R (150), R (80), R (58));

    // The label spans a to a + p, the arrows sit 18 scaled pixels outside each end, and save, init
    // and menu follow the next arrow at a 64-pixel pitch. y centres the 36-high buttons in the
    // 39-high label band; at 1280, (39 - 36) / 2 is 1 in integer arithmetic, a is 499 and the
    // arrows start at 445 and 901.
    const auto a = roundedFraction (w, 0.39f);
    const auto p = roundedFraction (w, 0.3f);
    const auto y = R (26) + (R (39) - R (36)) / 2;

    previousPresetButton.setBounds (a - R (18) - R (36), y, R (36), R (36));
    nextPresetButton.setBounds (R (18) + p + a, y, R (36), R (36));
    const auto x = nextPresetButton.getRight() + R (18);
    saveButton.setBounds (x, y, R (56), R (36));
    initButton.setBounds (x + R (64), y, R (56), R (36));
    presetMenuButton.setBounds (x + R (128), y, R (48), R (36));

    // Keeps the open value editor over its knob's caption after the knob moves.
    if (editingKnob != nullptr)
        valueEditor.setBounds (getValuePopupBounds (*editingKnob));
}

void TorvanelAudioProcessorEditor::timerCallback()
{
    // The meters and display repaint on every tick; the label band and the whole editor only
    // repaint on a change.
    massDisplay->pullAndAnalyse();

    massDisplay->repaint();
    inputMeter->repaint();
    outputMeter->repaint();

    auto labelText = getPresetLabelText();

    if (labelText != presetLabelText)
    {
        presetLabelText = std::move (labelText);
        // Only the top band, 17% of the height, which holds the preset label.
        repaint (0, 0, getWidth(), truncatedFraction (getHeight(), 0.17f));
    }

    // The timer is what notices a hover window running out; a full repaint follows only when the
    // set of knobs showing their value goes from empty to non-empty or back.
    bool anyActive = false;

    for (auto* knob : { &depthKnob, &weightKnob, &biteKnob, &movementKnob, &mixKnob, &outputKnob })
        if (isValuePopupActive (*knob))
        {
            anyActive = true;
            break;
        }

    if (anyActive != anyValuePopupActive)
    {
        anyValuePopupActive = anyActive;
        repaint();
    }
}

//==============================================================================
void TorvanelAudioProcessorEditor::setupKnob (TorvanelKnobSlider& knob, const juce::String& name)
{
    // The name set here is the caption paintOverChildren draws when no value shows.
    knob.setName (name);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Range from 1.2 pi to 2.8 pi clockwise from straight up, a 1.6 pi sweep with its gap centred
    // at the bottom; true stops dragging at the ends.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f,
                              juce::MathConstants<float>::pi * 2.8f,
                              true);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::text);
    knob.onActivity = [this] (TorvanelKnobSlider& k, bool released) { handleKnobActivity (k, released); };
    knob.onEditRequest = [this] (TorvanelKnobSlider& k) { handleEditRequest (k); };
    // Only a caption showing the value needs redrawing when the value moves; the knob is a member,
    // so the captured reference lives as long as the lambda.
    knob.onValueChange = [this, &knob]
    {
        if (isValuePopupActive (knob))
            repaint (getValuePopupBounds (knob));
    };
    addAndMakeVisible (knob);
}

void TorvanelAudioProcessorEditor::handleKnobActivity (TorvanelKnobSlider& knob, bool released)
{
    // On release the value stays on show for another second through hoverKnob; the caption's area
    // is repainted on every call.
    if (released)
    {
        hoverKnob = &knob;
        hoverUntilMs = juce::Time::getMillisecondCounter() + 1000u; // wraps with the counter
    }

    repaint (getValuePopupBounds (knob));
}

void TorvanelAudioProcessorEditor::handleEditRequest (TorvanelKnobSlider& knob)
{
    // Moving to another knob commits the first knob's text before the shared editor is reused.
    if (editingKnob != nullptr && editingKnob != &knob)
        commitValueEdit();

    editingKnob = &knob;
    // Clears any pending hover so the caption's state rests only on the edit.
    hoverKnob = nullptr;
    hoverUntilMs = 0;

    valueEditor.setText (getValueText (knob), false);
    valueEditor.setBounds (getValuePopupBounds (knob));
    valueEditor.setVisible (true);
    valueEditor.grabKeyboardFocus();
    // Selected so typing replaces the shown value.
    valueEditor.selectAll();

    repaint (getValuePopupBounds (knob));
}

// No digit or a NaN reading cancels; otherwise a percent knob may scale by 0.01, and the value is
// clamped to the knob's range and sent to the host in one gesture. On a percent knob, text reading
// as 50 gives 0.5, 0.5 stays 0.5, and 1 stays 1, since only magnitudes above 1 are scaled without
// a percent sign.
void TorvanelAudioProcessorEditor::commitValueEdit()
{
    auto* knob = editingKnob;

    if (knob == nullptr)
        return;

    const auto text = valueEditor.getText().trim();

    if (! text.containsAnyOf ("0123456789"))
    {
        cancelValueEdit();
        return;
    }

    auto value = readNumberText (text);

    // A typed "nan1" passes the digit check but names no value: the knob keeps its own.
    if (std::isnan (value))
    {
        cancelValueEdit();
        return;
    }

    // On the percent knobs a percent sign, or a number beyond +-1, means a percentage.
    if (knob != &outputKnob && (text.indexOfChar ('%') >= 0 || std::abs (value) > 1.0))
        value *= 0.01;

    value = value < knob->getMinimum() ? knob->getMinimum() : juce::jmin (value, knob->getMaximum());

    // Skipped when the ID names no parameter; the begin and end calls wrap the change as a single
    // host gesture.
    if (auto* parameter = processorRef.parameterState.getParameter (getParameterId (*knob)))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        parameter->endChangeGesture();
    }

    // Not notifying keeps the slider's attachment from sending the same value back as a second
    // change.
    knob->setValue (value, juce::dontSendNotification);

    // State is cleared before hiding, so the focus loss that hiding can cause finds no knob and
    // does nothing.
    editingKnob = nullptr;
    hoverKnob = nullptr;
    valueEditor.setVisible (false);
    repaint (getValuePopupBounds (*knob));
}

void TorvanelAudioProcessorEditor::cancelValueEdit()
{
    // Hides the editor without touching the knob; its caption area is repainted to show the name
    // or value again.
    auto* knob = editingKnob;

    if (knob == nullptr)
        return;

    editingKnob = nullptr;
    hoverKnob = nullptr;
    valueEditor.setVisible (false);
    repaint (getValuePopupBounds (*knob));
}

bool TorvanelAudioProcessorEditor::isValuePopupActive (TorvanelKnobSlider& knob)
{
    // True while the knob is typed into, pressed, under the mouse (children included) or inside
    // its release window.
    return &knob == editingKnob
        || knob.pressed
        || knob.isMouseOver (true)
        || (&knob == hoverKnob && juce::Time::getMillisecondCounter() < hoverUntilMs);
}

// Large knobs get a 16-high caption 10 below them, the others a 14-high one 17 above. At width
// 1280 a large knob ending at y 650 gets (x, 660, 182, 16).
juce::Rectangle<int> TorvanelAudioProcessorEditor::getValuePopupBounds (TorvanelKnobSlider& knob)
{
    const LayoutScale R (getWidth());
    const auto b = knob.getBounds();

    if (isLargeKnob (&knob))
        return { b.getX(), b.getBottom() + R (10), b.getWidth(), R (16) };

    return { b.getX(), b.getY() - R (17), b.getWidth(), R (14) };
}

// Output shows one decimal and dB; the others show their value times 100, rounded, so 0.456 reads
// 46%.
juce::String TorvanelAudioProcessorEditor::getValueText (TorvanelKnobSlider& knob)
{
    if (&knob == &outputKnob)
        return juce::String (knob.getValue(), 1) + " dB";

    return juce::String ((int) std::round (knob.getValue() * 100.0)) + "%";
}

bool TorvanelAudioProcessorEditor::isLargeKnob (const TorvanelKnobSlider* knob) const
{
    return knob == &depthKnob || knob == &weightKnob || knob == &biteKnob || knob == &movementKnob;
}

// Any knob not matched above, outputKnob among them, maps to "output".
juce::String TorvanelAudioProcessorEditor::getParameterId (const TorvanelKnobSlider& knob) const
{
    if (&knob == &depthKnob)    return "sub";
    if (&knob == &weightKnob)   return "body";
    if (&knob == &biteKnob)     return "bite";
    if (&knob == &movementKnob) return "movement";
    if (&knob == &mixKnob)      return "mix";
    return "output";
}

//==============================================================================
void TorvanelAudioProcessorEditor::stepPreset (int delta)
{
    auto& presets = processorRef.presetLibrary;
    const auto names = PresetLibrary::getPresetNames();
    const auto n = names.size();

    if (n == 0)
        return;

    const auto i = names.indexOf (presets.currentPresetName);
    const auto k = (juce::jmax (i, 0) + n + delta) % n;

    presets.loadPreset (names[k]);
    repaint();
}

// Two-digit position, two spaces, the upper-cased display name and a star when modified; a name
// not found in presetNames shows as 01.
juce::String TorvanelAudioProcessorEditor::getPresetLabelText()
{
    auto& presets = processorRef.presetLibrary;
    const auto i = presetNames.indexOf (presets.currentPresetName);

    return juce::String (juce::jmax (i, 0) + 1).paddedLeft ('0', 2)
         + "  " + PresetLibrary::getDisplayName (presets.currentPresetName).toUpperCase()
         + (presets.isModified() ? " *" : "");
}

// Item IDs are the list index plus one, since a result of 0 means dismissal; the current preset is
// ticked. The names are copied into the callback, so the result maps to the list the menu showed.
void TorvanelAudioProcessorEditor::showPresetMenu()
{
    const auto names = PresetLibrary::getPresetNames();
    const auto current = processorRef.presetLibrary.currentPresetName;

    juce::PopupMenu menu;

    for (int k = 0; k < names.size(); ++k)
        menu.addItem (k + 1, PresetLibrary::getDisplayName (names[k]), true, names[k] == current);

    // The menu may outlive the editor; its result then finds a null pointer and does nothing.
    juce::Component::SafePointer<TorvanelAudioProcessorEditor> editor (this);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetMenuButton),
                        [editor, names] (int result)
                        {
                            if (editor == nullptr || result < 1 || result > names.size())
                                return;

                            editor->processorRef.presetLibrary.loadPreset (names[result - 1]);
                            editor->repaint();
                        });
}

//==============================================================================
void TorvanelAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintPanel (g);

    // Asking the preset library is not free, so only a paint that reaches the label does.
    if (const auto labelBounds = getPresetLabelBounds(); g.clipRegionIntersects (labelBounds))
    {
        // The font height scales with the width like the layout does, 15 at 1280.
        g.setFont (boldFont (15.0f * LayoutScale (getWidth()).s));
        g.setColour (juce::Colour (0xff2d1e0d));
        g.drawText (getPresetLabelText(), labelBounds, juce::Justification::centred, true);
    }
}

void TorvanelAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    // Only the label changes between paints of one size, so the rest is drawn once and
    // copied: the meters and the display repaint the panel behind their corners on every tick.
    if (const auto hasChassis = editor_internal::getChassisImage().isValid(); hasChassis != panelLayerHasChassis)
    {
        panelLayer.forget();
        panelLayerHasChassis = hasChassis;
    }

    panelLayer.draw (g, getWidth(), getHeight(), [this] (juce::Graphics& panelGraphics) { paintPanelLayers (panelGraphics); });
}

// The same rectangle as the amber display drawn in paintPanelLayers, rounded to whole pixels.
juce::Rectangle<int> TorvanelAudioProcessorEditor::getPresetLabelBounds() const
{
    const auto w = (float) getWidth();
    const LayoutScale R (getWidth());
    return { juce::roundToInt (0.39f * w), R (26), juce::roundToInt (0.3f * w), R (39) };
}

// Every layer but the preset label; none of the layers after the label overlaps it.
void TorvanelAudioProcessorEditor::paintPanelLayers (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const LayoutScale R (getWidth());
    const auto s = R.s;

    // Panel inset 10 pixels on every side; the 10.0f offsets below rebuild its left and top edges.
    const auto panel = getLocalBounds().toFloat().reduced (10.0f);
    const auto pw = panel.getWidth();
    const auto ph = panel.getHeight();

    g.fillAll (juce::Colour (0xff020a0b));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff193839), panel.getCentreX(), 10.0f,
                                             juce::Colour (0xff081c1e), panel.getCentreX(), 10.0f + ph,
                                             false));
    g.fillRoundedRectangle (panel, 10.0f);

    if (const auto& chassis = editor_internal::getChassisImage(); chassis.isValid())
    {
        // Chassis texture tiled from (10, 10) at 28% opacity over the gradient, clipped to the
        // same rounded panel.
        g.setTiledImageFill (chassis, 10, 10, 0.28f);
        g.fillRoundedRectangle (panel, 10.0f);
    }

    g.setColour (juce::Colour (0xff5d7e78));
    g.drawRoundedRectangle (panel, 10.0f, 1.3f);

    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.drawRoundedRectangle (panel.reduced (4.0f), 7.0f, 3.0f);

    // A fixed seed keeps the speckles still between paints; they stretch with the panel.
    juce::Random speckleRandom (47701);
    g.setColour (juce::Colours::white.withAlpha (0.035f));

    for (int i = 0; i < 900; ++i)
    {
        const auto u1 = speckleRandom.nextFloat();
        const auto u2 = speckleRandom.nextFloat();
        g.fillRect (juce::Rectangle<float> (10.0f + pw * u1, 10.0f + ph * u2, 1.0f, 1.0f));
    }

    const auto panelRight = 10.0f + pw;
    const auto panelBottom = 10.0f + ph;
    // Screws sit 17 pixels in from the panel edges in unscaled pixels, so they keep their size and
    // place at every window size.
    drawScrew (g, 27.0f, 27.0f);
    drawScrew (g, panelRight - 17.0f, 27.0f);
    drawScrew (g, 27.0f, panelBottom - 17.0f);
    drawScrew (g, panelRight - 17.0f, panelBottom - 17.0f);

    // Top strip down to 17% of the height, the same band timerCallback repaints when the label
    // text changes.
    const auto stripBottom = 0.17f * h;
    g.setColour (juce::Colour (0x57000000));
    g.fillRect (juce::Rectangle<float> (10.0f, 10.0f, pw, stripBottom - 10.0f));
    g.setColour (juce::Colour (0xff4b716c));
    g.drawLine (10.0f, stripBottom, 10.0f + pw, stripBottom, 1.0f);

    const juce::String title ("TORVANEL");
    g.setFont (boldFont (0.048f * w));
    g.setColour (juce::Colour (0xeb030b0b));
    // The title is drawn twice: a dark copy 4 scaled pixels right and 6 down as a shadow, then the
    // gradient-filled copy.
    g.drawText (title, juce::Rectangle<int> (R (48), R (27), R (420), R (48)), juce::Justification::left, true);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff7efd0), 0.0f, 22.0f * s,
                                             juce::Colour (0xff9a8358), 0.0f, 70.0f * s,
                                             false));
    g.drawText (title, juce::Rectangle<int> (R (44), R (21), R (420), R (48)), juce::Justification::left, true);

    g.setColour (juce::Colour (0x57ffffff));
    g.drawLine (47.0f * s, 24.0f * s, 312.0f * s, 24.0f * s, 0.65f * s);

    g.setFont (boldFont (10.0f * s));
    g.setColour (Palette::sand.withAlpha ((juce::uint8) 0xfa));
    g.drawText ("B A S S   I M P A C T   E N G I N E",
                juce::Rectangle<int> (R (45), R (67), R (300), R (14)), juce::Justification::left, true);
    g.setColour (Palette::sand.withAlpha ((juce::uint8) 0xe6));
    g.drawLine (45.0f * s, 64.0f * s, 168.0f * s, 64.0f * s, 1.2f * s);

    // The display's bezel, glow and amber face go into the layer here; paint draws the label text
    // over them.
    const juce::Rectangle<float> display (0.39f * w, 26.0f * s, 0.3f * w, 39.0f * s);
    const auto bezel = display.expanded (14.0f * s, 12.0f * s);
    g.setColour (juce::Colour (0xff030a0b));
    g.fillRoundedRectangle (bezel, 8.0f * s);
    g.setColour (juce::Colour (0xff324845));
    g.drawRoundedRectangle (bezel, 8.0f * s, 2.0f * s);
    g.setColour (Palette::amber.withAlpha (0.2f));
    g.fillRoundedRectangle (display.expanded (5.0f * s), 5.0f * s);
    g.setColour (juce::Colour (0xffffb548));
    g.fillRoundedRectangle (display, 2.0f);
    g.setColour (juce::Colour (0xff332310));
    g.drawRoundedRectangle (display, 2.0f, 2.0f);

    g.setColour (juce::Colours::black.withAlpha (0.12f));
    // Scan lines every 4 scaled pixels, never less than 1, across the display's width.
    const auto scanStep = juce::jmax (1, R (4));
    const auto scanEnd = (int) (0.39f * w + 0.3f * w);

    for (auto x = (int) (0.39f * w); x < scanEnd; x += scanStep)
        g.drawLine ((float) x, 26.0f * s, (float) x, 26.0f * s + 39.0f * s, 0.5f * s);

    for (int i = 0; i < 5; ++i)
    {
        // Five vents 9 pixels apart starting at 94% of the width; only their start follows the
        // window size.
        const juce::Rectangle<float> vent (0.94f * w + 9.0f * (float) i, 28.0f, 4.0f, 39.0f);
        g.setColour (juce::Colour (0xff030c0d));
        g.fillRoundedRectangle (vent, 2.0f);
        g.setColour (juce::Colour (0x1affffff));
        g.drawRoundedRectangle (vent, 2.0f, 0.7f);
    }

    g.setColour (Palette::sand.withAlpha ((juce::uint8) 0x45));
    const auto dividerBottom = h - 36.0f;
    const TorvanelKnobSlider* largeKnobs[] = { &depthKnob, &weightKnob, &biteKnob, &movementKnob };

    // Dividers run halfway between neighbouring large knobs, from 12 below their tops to 36 above
    // the window's bottom, reading the bounds resized gave them.
    for (int i = 0; i < 3; ++i)
    {
        const auto left = largeKnobs[i]->getBounds();
        const auto right = largeKnobs[i + 1]->getBounds();
        const auto x = (float) (left.getRight() + right.getX()) / 2.0f;
        g.drawLine (x, (float) left.getY() + 12.0f, x, dividerBottom, 1.0f);
    }

    // One more divider 28 pixels left of the first switch.
    const auto switchDividerX = (float) monoLowsToggle.getX() - 28.0f;
    g.drawLine (switchDividerX, (float) monoLowsToggle.getY() - 5.0f, switchDividerX, dividerBottom, 1.0f);
}

// Drawn after the children, so captions and scale marks sit on top of the knobs and switches. A
// caption shows the knob's value in brighter text while isValuePopupActive holds and its name
// otherwise; the knob being typed into gets none, since the text editor sits there.
void TorvanelAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const LayoutScale R (getWidth());
    const auto s = R.s;

    const auto drawCaption = [&] (TorvanelKnobSlider& knob)
    {
        if (&knob == editingKnob)
            return;

        const auto showsValue = isValuePopupActive (knob);
        g.setColour (showsValue ? Palette::text.brighter (0.16f) : Palette::sand);
        g.drawText (showsValue ? getValueText (knob) : knob.getName(),
                    getValuePopupBounds (knob), juce::Justification::centred, true);
    };

    for (auto* knob : { &depthKnob, &weightKnob, &biteKnob, &movementKnob })
    {
        const auto b = knob->getBounds();
        g.setFont (regularFont (9.0f * s));
        g.setColour (Palette::sand);
        // The 0 and 100 marks sit at the large knob's lower corners, centred on its bottom edge.
        g.drawText ("0", juce::Rectangle<int> (b.getX() + R (8), b.getBottom() - R (7), R (22), R (14)),
                    juce::Justification::left, true);
        g.drawText ("100", juce::Rectangle<int> (b.getRight() - R (38), b.getBottom() - R (7), R (30), R (14)),
                    juce::Justification::right, true);

        g.setFont (boldFont (12.0f * s));
        drawCaption (*knob);
    }

    g.setFont (boldFont (11.0f * s));
    drawCaption (mixKnob);
    drawCaption (outputKnob);

    g.setFont (boldFont (9.0f * s));
    g.setColour (Palette::sand);

    for (auto* toggle : { &monoLowsToggle, &followToggle, &driveToggle, &killTrenchToggle })
    {
        // Each switch's label is its button text, 19 above it in a box 10 scaled pixels wider on
        // each side.
        const auto b = toggle->getBounds();
        g.drawText (toggle->getButtonText(),
                    juce::Rectangle<int> (b.getX() - R (10), b.getY() - R (19), b.getWidth() + R (20), R (14)),
                    juce::Justification::centred, true);
    }
}
