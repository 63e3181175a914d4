/*
 * Checks the editor's layout: the bounds each child takes at several 16:9 sizes, the resize limits
 * the constrainer enforces, and where the value editor sits while a knob is edited. It also checks
 * the names, tooltips, back-to-front order and timer of the controls. Expected rectangles live in
 * layoutCases keyed by name, and boundsOf maps each name to the matching child through
 * EditorAccess. A newly checked control therefore needs an entry in both places.
 */
#include "EditorTestSupport.h"

#include <map>

namespace
{
using Bounds = juce::Rectangle<int>;

// One editor size and the bounds expected at it. A case lists only the children it checks, as the
// 1920 x 1080 case and the two odd-size cases do.
struct LayoutCase
{
    int width, height;
    std::map<juce::String, Bounds> expected;
};

// 1280 x 720 and 960 x 540 are the worked layouts; at 960 several scaled terms are exact
// halves that must go to the even neighbour. 1920 x 1080 has its own halves (R(25), R(39),
// R(55), R(17)).
const LayoutCase layoutCases[] = {
    { 1280, 720, { { "inputMeter", { 28, 144, 106, 302 } }, { "outputMeter", { 1146, 144, 106, 302 } },
                   { "massDisplay", { 160, 144, 960, 302 } },
                   { "depth", { 48, 467, 182, 182 } }, { "weight", { 270, 467, 182, 182 } },
                   { "bite", { 492, 467, 182, 182 } }, { "movement", { 714, 467, 182, 182 } },
                   { "monoLows", { 921, 473, 55, 126 } }, { "follow", { 986, 473, 55, 126 } },
                   { "drive", { 1051, 473, 55, 126 } }, { "killTrench", { 1116, 473, 55, 126 } },
                   { "mix", { 921, 617, 80, 58 } }, { "output", { 1017, 617, 80, 58 } },
                   { "previous", { 445, 27, 36, 36 } }, { "next", { 901, 27, 36, 36 } },
                   { "save", { 955, 27, 56, 36 } }, { "init", { 1019, 27, 56, 36 } },
                   { "menu", { 1083, 27, 48, 36 } },
                   { "depthPopup", { 48, 659, 182, 16 } }, { "mixPopup", { 921, 600, 80, 14 } } } },
    { 960, 540, { { "inputMeter", { 21, 108, 80, 226 } }, { "outputMeter", { 859, 108, 80, 226 } },
                  { "massDisplay", { 121, 108, 718, 226 } },
                  { "depth", { 36, 351, 136, 136 } }, { "weight", { 202, 351, 136, 136 } },
                  { "bite", { 369, 351, 136, 136 } }, { "movement", { 536, 351, 136, 136 } },
                  { "monoLows", { 691, 355, 41, 94 } }, { "follow", { 740, 355, 41, 94 } },
                  { "drive", { 789, 355, 41, 94 } }, { "killTrench", { 838, 355, 41, 94 } },
                  { "mix", { 691, 463, 60, 44 } }, { "output", { 763, 463, 60, 44 } },
                  { "previous", { 333, 21, 27, 27 } }, { "next", { 676, 21, 27, 27 } },
                  { "save", { 717, 21, 42, 27 } }, { "init", { 765, 21, 42, 27 } },
                  { "menu", { 813, 21, 36, 27 } },
                  { "depthPopup", { 36, 495, 136, 12 } }, { "mixPopup", { 691, 450, 60, 10 } } } },
    { 1920, 1080, { { "inputMeter", { 42, 216, 159, 453 } }, { "massDisplay", { 240, 216, 1440, 453 } },
                    { "depth", { 72, 702, 273, 273 } }, { "movement", { 1071, 702, 273, 273 } },
                    { "monoLows", { 1382, 711, 82, 189 } }, { "killTrench", { 1673, 711, 82, 189 } },
                    { "output", { 1526, 927, 120, 87 } },
                    { "previous", { 668, 41, 54, 54 } }, { "menu", { 1625, 41, 72, 54 } },
                    { "mixPopup", { 1382, 901, 120, 21 } } } },
    // The two preset-bar fractions round their exact halves away from zero.
    { 975, 548, { { "next", { 687, 21, 27, 27 } } } },
    { 1350, 759, { { "previous", { 470, 28, 38, 38 } } } },
};

// Resolves a table name to the current bounds of that child. The popup entries give the value
// read-out strip of a knob rather than any child's bounds. The map is rebuilt on every call, and
// its lambdas capture e by reference, so they are used only within this call.
Bounds boundsOf (TorvanelAudioProcessorEditor& e, const juce::String& name)
{
    using A = EditorAccess;
    const std::map<juce::String, std::function<Bounds()>> lookup {
        { "inputMeter", [&] { return A::inputMeter (e).getBounds(); } },
        { "outputMeter", [&] { return A::outputMeter (e).getBounds(); } },
        { "massDisplay", [&] { return A::massDisplay (e).getBounds(); } },
        { "depth", [&] { return A::depthKnob (e).getBounds(); } },
        { "weight", [&] { return A::weightKnob (e).getBounds(); } },
        { "bite", [&] { return A::biteKnob (e).getBounds(); } },
        { "movement", [&] { return A::movementKnob (e).getBounds(); } },
        { "mix", [&] { return A::mixKnob (e).getBounds(); } },
        { "output", [&] { return A::outputKnob (e).getBounds(); } },
        { "monoLows", [&] { return A::monoLowsToggle (e).getBounds(); } },
        { "follow", [&] { return A::followToggle (e).getBounds(); } },
        { "drive", [&] { return A::driveToggle (e).getBounds(); } },
        { "killTrench", [&] { return A::killTrenchToggle (e).getBounds(); } },
        { "previous", [&] { return A::previousPresetButton (e).getBounds(); } },
        { "next", [&] { return A::nextPresetButton (e).getBounds(); } },
        { "save", [&] { return A::saveButton (e).getBounds(); } },
        { "init", [&] { return A::initButton (e).getBounds(); } },
        { "menu", [&] { return A::presetMenuButton (e).getBounds(); } },
        { "depthPopup", [&] { return A::popupBounds (e, A::depthKnob (e)); } },
        { "mixPopup", [&] { return A::popupBounds (e, A::mixKnob (e)); } },
    };
    // A name in layoutCases with no entry here makes at throw std::out_of_range, which errors the
    // test instead of comparing bounds.
    return lookup.at (name)();
}
} // namespace

class EditorLayout : public EditorFixture {};

TEST_F (EditorLayout, ChildrenTakeTheirBoundsAtEverySize)
{
    // Sizes are applied to one editor in table order, so each case is checked after the editor has
    // been at the previous case's size.
    for (const auto& layout : layoutCases)
    {
        editor->setSize (layout.width, layout.height);

        // Only the names a case lists are compared; the failure message names the child and the
        // size.
        for (const auto& [name, expected] : layout.expected)
            EXPECT_EQ (boundsOf (*editor, name), expected)
                << name << " at " << layout.width << " x " << layout.height;
    }
}

TEST_F (EditorLayout, OpensAtDefaultSizeWithSixteenByNineLimits)
{
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits run from 960 x 540 to 1920 x 1080, the same sizes as the first two layoutCases
    // entries; the default of 1280 x 720 sits between them.
    EXPECT_EQ (constrainer->getMinimumWidth(), 960);
    EXPECT_EQ (constrainer->getMinimumHeight(), 540);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 16.0 / 9.0);

    // What a host's resize request turns into.
    juce::Rectangle<int> bounds (0, 0, 1500, 700);
    // Simulates dragging the bottom-right corner, with only the bottom and right edges stretching,
    // to a 1500 x 700 request. The 4000 x 4000 limits are wide enough not to interfere. The checks
    // accept any result within 0.01 of 16:9 and inside the width limits, not one exact rectangle.
    constrainer->checkBounds (bounds, editor->getBounds(), { 0, 0, 4000, 4000 }, false, false, true, true);
    EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 16.0 / 9.0, 0.01);
    EXPECT_LE (bounds.getWidth(), 1920);
    EXPECT_GE (bounds.getWidth(), 960);
}

TEST_F (EditorLayout, ValueEditorFollowsTheEditedKnobOnlyWhileEditing)
{
    auto& valueEditor = EditorAccess::valueEditor (*editor);
    auto& depth = EditorAccess::depthKnob (*editor);

    // A double-click opens the value editor on the depth knob's read-out strip, which is the
    // depthPopup rectangle at 1280 x 720.
    depth.mouseDoubleClick (makeMouseEvent (depth));
    EXPECT_EQ (valueEditor.getBounds(), Bounds (48, 659, 182, 16));

    // While a knob is being edited, a resize moves the value editor with it, here to the 960 x 540
    // depthPopup rectangle.
    editor->setSize (960, 540);
    EXPECT_EQ (valueEditor.getBounds(), Bounds (36, 495, 136, 12));

    // Once escape has closed it, the resize back to 1280 x 720 leaves its bounds at the 960 x 540
    // values.
    valueEditor.onEscapeKey();
    editor->setSize (1280, 720);
    EXPECT_FALSE (valueEditor.isVisible());
    EXPECT_EQ (valueEditor.getBounds(), Bounds (36, 495, 136, 12)) << "left alone while no knob is edited";

    auto& mix = EditorAccess::mixKnob (*editor);
    mix.mouseDoubleClick (makeMouseEvent (mix));
    // Opening it on another knob moves it to that knob's strip, which is the 1280 x 720 mixPopup
    // rectangle.
    EXPECT_EQ (valueEditor.getBounds(), Bounds (921, 600, 80, 14));
}

TEST_F (EditorLayout, ControlsCarryTheirNamesTooltipsAndOrder)
{
    using A = EditorAccess;
    auto& e = *editor;

    const std::pair<juce::Component*, const char*> tooltips[] = {
        { &A::depthKnob (e), "Octave-down, level-following sub foundation." },
        { &A::weightKnob (e), "Low-mid weight and stereo harmonics." },
        { &A::biteKnob (e), "Upper-bass harmonics and edge." },
        { &A::movementKnob (e), "Envelope-reactive pitch and harmonic motion." },
        { &A::mixKnob (e), "Blend original and processed signal." },
        { &A::outputKnob (e), "Final output trim." },
        { &A::monoLowsToggle (e), "Mono-sums the source low band." },
        { &A::followToggle (e), "Track one octave below source. Off: fixed 55 Hz." },
        { &A::driveToggle (e), "Wet-only final saturation." },
        { &A::killTrenchToggle (e), "24 dB/oct high-pass at 20 Hz to remove infrasonic rumble." },
    };

    // The cast expects each listed control to be a juce::SettableTooltipClient.
    for (auto& [component, tip] : tooltips)
        EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (component)->getTooltip(), juce::String (tip));

    // Back to front; the tooltip window and the corner resizer keep themselves on top.
    const juce::StringArray expectedOrder { "", "", "", "", "DEPTH", "WEIGHT", "BITE", "MOVEMENT", "MIX", "OUTPUT",
                                            "MONO LOWS", "FOLLOW", "DRIVE", "KILL TRENCH",
                                            "<", ">", "SAVE", "INIT", "..." };
    // Children are collected by name, back to front, skipping the tooltip window and the corner
    // resizer.
    juce::StringArray ownChildren;
    for (auto* child : e.getChildren())
        if (dynamic_cast<juce::TooltipWindow*> (child) == nullptr && dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr)
            ownChildren.add (child->getName());

    // The four unnamed children come first. The checks below fix their order as valueEditor,
    // massDisplay, inputMeter, outputMeter.
    EXPECT_EQ (ownChildren, expectedOrder);
    EXPECT_LT (e.getIndexOfChildComponent (&A::valueEditor (e)), e.getIndexOfChildComponent (&A::massDisplay (e)));
    EXPECT_LT (e.getIndexOfChildComponent (&A::massDisplay (e)), e.getIndexOfChildComponent (&A::inputMeter (e)));
    EXPECT_LT (e.getIndexOfChildComponent (&A::inputMeter (e)), e.getIndexOfChildComponent (&A::outputMeter (e)));

    EXPECT_TRUE (A::isTimerRunning (e));
    // An interval of 33 ms gives about 30 ticks a second.
    EXPECT_EQ (A::getTimerInterval (e), 33);
}
