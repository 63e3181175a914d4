/*
 * Creates the hosted module's editor three times on one instance. Each time it checks the 1280 by
 * 720 size, shows the editor on the desktop, runs the message loop so the editor's timers fire,
 * and then removes it.
 */
#include "HostedPlugin.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

TEST (HostedEditor, OpensAtDefaultSizeShowsAndClosesRepeatedly)
{
    juce::String error;
    auto instance = hostedplugin::load (error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1280);
        EXPECT_EQ (editor->getHeight(), 720);

        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (150); // a few of the plug-in's timer ticks inside the host's window
        EXPECT_TRUE (editor->isShowing());

        // The instance is told first so that it drops its pointer to the editor before the editor
        // is destroyed.
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        runMessageLoopFor (20);
    }
}
