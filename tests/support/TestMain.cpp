/*
 * Sets up private user folders before anything else, then JUCE's GUI initialisation, then makes X
 * errors harmless before running every test.
 */
#include "support/ForgivingXErrors.h"
#include "support/PrivateUserFolders.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();
    return RUN_ALL_TESTS();
}
