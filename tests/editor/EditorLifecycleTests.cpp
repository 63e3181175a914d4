/*
 * Exercises editor creation and teardown as a host drives them: repeated opening and closing on
 * one processor, two processors with editors at once, and parameter changes travelling from the
 * host to the controls and back.
 */
#include "EditorTestSupport.h"

TEST (EditorLifecycle, OpensAndClosesManyTimesPerProcessor)
{
    TorvanelAudioProcessor processor;
    ASSERT_TRUE (processor.hasEditor());

    for (int i = 0; i < 20; ++i)
    {
        // createEditorIfNeeded registers the editor as the processor's active one.
        // editorBeingDeleted clears that registration before unique_ptr deletes the editor at the
        // end of the pass, so the next pass builds a new editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<TorvanelAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));

        // Passes 0, 5, 10 and 15 put the editor on screen and run the message loop for 80 ms; the
        // other passes close it straight away.
        if (i % 5 == 0)
            showAsActiveWindow (*editor);

        runMessageLoopFor (i % 5 == 0 ? 80 : 0);
        processor.editorBeingDeleted (editor.get()); // what a wrapper does before deleting it
    }

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST (EditorLifecycle, TwoProcessorsWithEditorsAtOnceStayIndependent)
{
    TorvanelAudioProcessor first, second;
    // createEditor, unlike createEditorIfNeeded, is used here and does not fill the processor's
    // active-editor slot.
    std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second.createEditor());
    showAsActiveWindow (*firstEditor);
    showAsActiveWindow (*secondEditor);

    auto& firstDepth = EditorAccess::depthKnob (dynamic_cast<TorvanelAudioProcessorEditor&> (*firstEditor));
    // The depth knob drives the "sub" parameter. The second processor's value must stay at 0.45
    // while the first moves to 0.9.
    firstDepth.setValue (0.9, juce::sendNotificationSync);
    runMessageLoopFor (100); // a few timer ticks of both

    EXPECT_FLOAT_EQ (first.parameterState.getRawParameterValue ("sub")->load(), 0.9f);
    EXPECT_FLOAT_EQ (second.parameterState.getRawParameterValue ("sub")->load(), 0.45f);

    // The first editor is closed while the second stays shown and both timers have been running.
    firstEditor.reset();
    runMessageLoopFor (50);
    EXPECT_TRUE (secondEditor->isShowing());
}

TEST (EditorLifecycle, HostAutomationMovesTheControls)
{
    TorvanelAudioProcessor processor;
    auto editor = std::unique_ptr<TorvanelAudioProcessorEditor> (
        dynamic_cast<TorvanelAudioProcessorEditor*> (processor.createEditor()));

    auto setFromHost = [&] (const char* id, float plain)
    {
        auto* p = processor.parameterState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };

    setFromHost ("output", -7.5f);
    setFromHost ("killTrench", 1.0f);
    setFromHost ("monoLows", 0.0f);

    // These checks run straight after the host calls, with no message loop in between. The knob
    // reads in plain units (-7.5), not the normalised value passed to setValueNotifyingHost.
    EXPECT_DOUBLE_EQ (EditorAccess::outputKnob (*editor).getValue(), -7.5);
    EXPECT_TRUE (EditorAccess::killTrenchToggle (*editor).getToggleState());
    EXPECT_FALSE (EditorAccess::monoLowsToggle (*editor).getToggleState());

    EditorAccess::driveToggle (*editor).setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.parameterState.getRawParameterValue ("drive")->load(), 1.0f);
}
