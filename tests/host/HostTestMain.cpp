#include "support/ForgivingXErrors.h"
#include "support/PrivateUserFolders.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The loaded plug-in creates its presets folder on start, so the private folders must be in
// place before the first module is loaded. The main thread is JUCE's message thread, as the
// VST3 hosting requires.
int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();
    return RUN_ALL_TESTS();
}
