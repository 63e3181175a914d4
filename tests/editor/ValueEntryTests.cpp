/*
 * Tests typing a value into a knob's inline editor. It covers how typed text becomes a parameter
 * value, that a commit reaches the host as a single begin, value, end gesture, and that empty
 * text, escape and NaN change nothing. It also covers how the value pop-up shows on press, lingers
 * after release and times out. HostView records one parameter's host notifications in order.
 * ValueEntry opens the editor with a double click, then calls the text field's return and escape
 * handlers directly, so no key events are needed. Tests clear host.events after opening so that
 * only the commit is compared.
 */
#include "EditorTestSupport.h"

#include <limits>

namespace
{
/** What a host sees of one parameter: gestures and value changes, in order. */
class HostView final : public juce::AudioProcessorListener
{
public:
    // Registers in the constructor and unregisters in the destructor, so a HostView must be
    // destroyed before its processor. Each callback records events only for the watched index.
    HostView (juce::AudioProcessor& p, int indexToWatch) : processor (p), index (indexToWatch)
    {
        processor.addListener (this);
    }

    ~HostView() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override
    {
        if (i == index)
            events.add ("value");
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events.add ("begin");
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            events.add ("end");
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::StringArray events;

private:
    juce::AudioProcessor& processor;
    int index;
};

class ValueEntry : public EditorFixture
{
protected:
    using Knob = EditorAccess::Knob;

    void openEdit (Knob& knob) { knob.mouseDoubleClick (makeMouseEvent (knob)); }

    // Passing false sends no text-change message, so only the later return or escape handler acts
    // on the text.
    void type (const juce::String& text) { EditorAccess::valueEditor (*editor).setText (text, false); }
    void pressReturn() { EditorAccess::valueEditor (*editor).onReturnKey(); }
    void pressEscape() { EditorAccess::valueEditor (*editor).onEscapeKey(); }

    // A knob counts as being edited exactly while editingKnob is non-null.
    bool isEditing() { return EditorAccess::editingKnob (*editor) != nullptr; }

    int indexOf (const juce::String& id) { return parameter (id).getParameterIndex(); }
};
} // namespace

// "sub" is a fraction shown as a percentage. "50" and "50%" both give 0.5. Bare numbers up to 1
// read as fractions ("0.5", "1"), while "%" or values above 1 read as percent ("1%" gives 0.01,
// "1.5" gives 0.015). Results clamp to 0..1, so "150" gives 1 and "-20" gives 0. "output" reads
// decibels and ignores a "%" unit. It clamps to -18..12 and snaps to 0.1 dB, so "0.25" gives 0.3.
TEST_F (ValueEntry, TypedTextsGiveTheirValues)
{
    struct Case
    {
        const char* parameterId;
        const char* typed;
        float expected;
    };

    const Case cases[] = {
        { "sub", "50", 0.5f }, { "sub", "50%", 0.5f }, { "sub", "  50 %  ", 0.5f },
        { "sub", "0.5", 0.5f }, { "sub", "1", 1.0f }, { "sub", "1%", 0.01f }, { "sub", "1.5", 0.015f },
        { "sub", "150", 1.0f }, { "sub", "-20", 0.0f }, { "sub", "-0.5", 0.0f }, { "sub", "dB5", 0.0f },
        { "mix", "33.3", 0.333f },
        { "output", "-6 dB", -6.0f }, { "output", "6%", 6.0f }, { "output", "20", 12.0f },
        { "output", "-30", -18.0f }, { "output", "0.25", 0.3f }, // snapped to the 0.1 dB step
    };

    for (const auto& c : cases)
    {
        auto& knob = juce::String (c.parameterId) == "sub" ? EditorAccess::depthKnob (*editor)
                   : juce::String (c.parameterId) == "mix" ? EditorAccess::mixKnob (*editor)
                                                           : EditorAccess::outputKnob (*editor);
        // Each case starts from normalised 0.7 and checks both the parameter and the knob
        // position.
        parameter (c.parameterId).setValueNotifyingHost (0.7f);

        openEdit (knob);
        type (c.typed);
        pressReturn();

        EXPECT_NEAR (plainValue (c.parameterId), c.expected, 1.0e-5f) << c.parameterId << " \"" << c.typed << "\"";
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-5) << c.parameterId << " \"" << c.typed << "\"";
        EXPECT_FALSE (isEditing());
        EXPECT_FALSE (EditorAccess::valueEditor (*editor).isVisible());
    }
}

// The "body" parameter is edited through the weight knob. "80%" commits 0.8 as exactly one
// gesture.
TEST_F (ValueEntry, ACommitIsExactlyOneHostGesture)
{
    HostView host (*processor, indexOf ("body"));
    auto& weight = EditorAccess::weightKnob (*editor);

    openEdit (weight);
    host.events.clear(); // a real double click's own press and release
    type ("80%");
    pressReturn();

    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "value", "end" }));
    EXPECT_FLOAT_EQ (plainValue ("body"), 0.8f);
}

// "", "%" and " dB" hold no digits, so return just closes the editor. Escape after typing "99"
// discards the text. Across all four edits the host sees nothing and sub keeps its value.
TEST_F (ValueEntry, TextWithoutDigitsOrEscapeChangesNothing)
{
    HostView host (*processor, indexOf ("sub"));
    auto& depth = EditorAccess::depthKnob (*editor);
    const auto before = plainValue ("sub");

    for (auto* typed : { "", "%", " dB" })
    {
        openEdit (depth);
        host.events.clear();
        type (typed);
        pressReturn();
        EXPECT_FALSE (isEditing()) << "\"" << typed << "\"";
    }

    openEdit (depth);
    host.events.clear();
    type ("99");
    pressEscape();
    EXPECT_FALSE (isEditing());
    EXPECT_FALSE (EditorAccess::valueEditor (*editor).isVisible());

    EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (",");
    EXPECT_EQ (plainValue ("sub"), before);
}

// Texts the keyboard filter keeps out but a paste of assistive text can still bring in: a
// number that reads as NaN discards the edit; one the framework's reader overflows on clamps.
TEST_F (ValueEntry, NumbersBeyondTheReaderClampAndNotANumberChangesNothing)
{
    struct Case
    {
        const char* parameterId;
        juce::String typed;
        float expected; // NaN: the value before the edit stays
    };

    // NaN marks "keep the value from before the edit". It is tested with isnan because NaN never
    // compares equal.
    constexpr auto unchanged = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] {
        { "sub", "nan1", unchanged }, { "sub", "NaN 5", unchanged }, { "output", "-nan1 dB", unchanged },
        { "movement", "nan0%", unchanged },
        { "sub", "1e99999999999", 1.0f }, { "sub", "1e2147483648", 1.0f }, { "sub", "-1e-99999999999", 0.0f },
        { "output", "1e99999999999", 12.0f }, { "output", "-1e2147483648", -18.0f },
        { "mix", juce::String::repeatedString ("9", 1 << 20), 1.0f },
    };

    for (const auto& c : cases)
    {
        // The text is cut to 20 characters so the million-digit case does not flood the failure
        // output.
        SCOPED_TRACE (juce::String (c.parameterId) + " \"" + c.typed.substring (0, 20) + "\"");
        auto& knob = juce::String (c.parameterId) == "sub"      ? EditorAccess::depthKnob (*editor)
                   : juce::String (c.parameterId) == "movement" ? EditorAccess::movementKnob (*editor)
                   : juce::String (c.parameterId) == "mix"      ? EditorAccess::mixKnob (*editor)
                                                                : EditorAccess::outputKnob (*editor);
        parameter (c.parameterId).setValueNotifyingHost (0.7f);
        const auto before = plainValue (c.parameterId);

        HostView host (*processor, indexOf (c.parameterId));
        openEdit (knob);
        host.events.clear();
        type (c.typed);
        pressReturn();

        EXPECT_FALSE (isEditing());
        const auto expected = std::isnan (c.expected) ? before : c.expected;
        EXPECT_EQ (plainValue (c.parameterId), expected);
        EXPECT_EQ ((float) knob.getValue(), expected);

        // Host events are checked only for NaN cases, because clamped cases do commit a value.
        if (std::isnan (c.expected))
            EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (",");
    }
}

// At -6 dB the field opens with "-6.0 dB" fully selected (range 0..7, seven characters). Opening
// also clears the hover knob and its linger time.
TEST_F (ValueEntry, EditOpensWithTheValueTextSelectedAndNoLinger)
{
    auto& output = EditorAccess::outputKnob (*editor);
    parameter ("output").setValueNotifyingHost (parameter ("output").convertTo0to1 (-6.0f));

    openEdit (output);
    auto& valueEditor = EditorAccess::valueEditor (*editor);
    EXPECT_TRUE (valueEditor.isVisible());
    EXPECT_EQ (valueEditor.getText(), "-6.0 dB");
    EXPECT_EQ (valueEditor.getHighlightedRegion(), juce::Range<int> (0, 7));
    EXPECT_FLOAT_EQ (plainValue ("output"), -6.0f) << "a double click must not reset to the default";
    EXPECT_EQ (EditorAccess::hoverKnob (*editor), nullptr);
    EXPECT_EQ (EditorAccess::hoverUntilMs (*editor), 0u);

    pressEscape();
    EXPECT_FALSE (EditorAccess::isPopupActive (*editor, output));
}

// A double click on another knob commits the pending text first: "10" in depth stores 0.1, then
// bite opens showing its current "20%". A double click on the knob being edited reopens it from
// the current value and drops the typed "90".
TEST_F (ValueEntry, DoubleClickElsewhereCommitsFirstAndOnSameKnobStartsOver)
{
    auto& depth = EditorAccess::depthKnob (*editor);
    auto& bite = EditorAccess::biteKnob (*editor);

    openEdit (depth);
    type ("10");
    openEdit (bite);

    EXPECT_FLOAT_EQ (plainValue ("sub"), 0.1f);
    EXPECT_EQ (EditorAccess::editingKnob (*editor), &bite);
    EXPECT_EQ (EditorAccess::valueEditor (*editor).getText(), "20%");

    type ("90");
    openEdit (bite);
    EXPECT_EQ (EditorAccess::valueEditor (*editor).getText(), "20%") << "typed text is dropped";
    EXPECT_FLOAT_EQ (plainValue ("bite"), 0.2f);
}

TEST_F (ValueEntry, FocusLossCommitsOnce)
{
    // Keyboard focus needs a real active window.
    ASSERT_TRUE (showAsActiveWindow (*editor));

    HostView host (*processor, indexOf ("movement"));
    auto& movement = EditorAccess::movementKnob (*editor);
    auto& valueEditor = EditorAccess::valueEditor (*editor);

    openEdit (movement);
    ASSERT_TRUE (valueEditor.hasKeyboardFocus (true));
    host.events.clear();
    type ("40");

    juce::TextEditor elsewhere;
    editor->addAndMakeVisible (elsewhere);
    elsewhere.grabKeyboardFocus();
    // The loop lets the focus-change callbacks run. Losing focus commits "40" as 0.4 in one
    // gesture.
    runMessageLoopFor (20);

    EXPECT_FALSE (isEditing());
    EXPECT_FLOAT_EQ (plainValue ("movement"), 0.4f);
    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "value", "end" }));

    // Detaches the local field before it goes out of scope.
    editor->removeChildComponent (&elsewhere);
}

// 0.125 is shown as "13%" because 12.5 rounds away from zero. The pop-up shows while the knob is
// pressed and lingers after release until the stored end time. A later release on another knob
// moves the linger to that knob.
TEST_F (ValueEntry, ValueReadOutFollowsPressReleaseAndLinger)
{
    auto& depth = EditorAccess::depthKnob (*editor);
    auto& weight = EditorAccess::weightKnob (*editor);
    parameter ("sub").setValueNotifyingHost (0.125f);

    EXPECT_EQ (EditorAccess::valueText (*editor, depth), "13%") << "halves go away from zero";
    EXPECT_FALSE (EditorAccess::isPopupActive (*editor, depth));

    depth.mouseDown (makeMouseEvent (depth));
    EXPECT_TRUE (depth.pressed);
    EXPECT_TRUE (EditorAccess::isPopupActive (*editor, depth));

    depth.mouseUp (makeMouseEvent (depth));
    EXPECT_FALSE (depth.pressed);
    EXPECT_TRUE (EditorAccess::isPopupActive (*editor, depth)) << "lingers after release";

    weight.mouseDown (makeMouseEvent (weight));
    weight.mouseUp (makeMouseEvent (weight));
    EXPECT_FALSE (EditorAccess::isPopupActive (*editor, depth)) << "a later release ends the first linger";
    EXPECT_TRUE (EditorAccess::isPopupActive (*editor, weight));

    const auto now = juce::Time::getMillisecondCounter();
    EditorAccess::setHover (*editor, &weight, now - 1);
    EXPECT_FALSE (EditorAccess::isPopupActive (*editor, weight)) << "linger over";

    // A release just before the 32-bit counter wraps stores a wrapped, smaller end time.
    EditorAccess::setHover (*editor, &weight, now + 1000u);
    EXPECT_TRUE (EditorAccess::isPopupActive (*editor, weight));
    // This end time wraps to 989, and the test expects that value to count as over.
    EditorAccess::setHover (*editor, &weight, (juce::uint32) (0xffffffffu - 10u) + 1000u);
    EXPECT_FALSE (EditorAccess::isPopupActive (*editor, weight));
}

// A left-button double click with click count 2 keeps 0.9 and opens the editor, which escape then
// closes. Alt-click (press and release) resets sub to its default of 0.45.
TEST_F (ValueEntry, AltClickResetsToDefaultButDoubleClickDoesNot)
{
    auto& depth = EditorAccess::depthKnob (*editor);
    parameter ("sub").setValueNotifyingHost (0.9f);

    depth.mouseDoubleClick (makeMouseEvent (depth, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (plainValue ("sub"), 0.9f);
    EditorAccess::valueEditor (*editor).onEscapeKey();

    const auto altClick = makeMouseEvent (depth, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                     | juce::ModifierKeys::altModifier));
    depth.mouseDown (altClick);
    depth.mouseUp (altClick);
    EXPECT_NEAR (plainValue ("sub"), 0.45f, 1.0e-6f);
}
