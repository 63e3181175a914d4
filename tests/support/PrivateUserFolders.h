#pragma once

#include <filesystem>

/** Gives the process private user folders for the life of the object, so that no test can
    touch the real user's settings or presets, and sets HOME to the private home and
    XDG_CONFIG_HOME to the private application-data folder on every platform.
    On Linux it points HOME and XDG_CONFIG_HOME at a fresh temporary folder and removes it
    afterwards. On Windows the application-data folder cannot be moved from inside the
    process: the test runner starts each test process as a fresh Wine user of its own,
    and anything else stops here.
    Create it first thing in main(), before JUCE asks for any special location. */
class PrivateUserFolders
{
public:
    PrivateUserFolders();
    ~PrivateUserFolders();

    PrivateUserFolders (const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator= (const PrivateUserFolders&) = delete;

    const std::filesystem::path& getConfigHome() const { return configHome; }

private:
    std::filesystem::path root, configHome;
};
