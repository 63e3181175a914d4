#include "support/PrivateUserFolders.h"

#include <gtest/gtest.h>

// For the Windows tests without JUCE of their own: private folders, then the tests.
int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
