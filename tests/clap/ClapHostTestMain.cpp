#include "ClapTestHost.h"
#include "support/PrivateUserFolders.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// The plug-in creates its presets folder when it starts, so the private folders must be in
// place before the module is loaded; the module is unloaded at the end, as a host would.
// Like desktop hosts, this one makes Xlib thread-safe and keeps X errors from ending the
// process: a plug-in's JUCE leaves both to its host.
int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    PrivateUserFolders userFolders;
    testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    claptest::Module::unload();
    return result;
}
