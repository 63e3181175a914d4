#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the life of the object,
    so that no test can touch the real user's settings or presets, and removes it afterwards.
    Create it first thing in main(), before JUCE asks for any special location. */
class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        auto pattern = (std::filesystem::temp_directory_path() / "torvanel-tests-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();

        root = pattern;
        configHome = root / "config";
        std::filesystem::create_directories (configHome);
        ::setenv ("HOME", root.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", configHome.c_str(), 1);
    }

    ~PrivateUserFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    PrivateUserFolders (const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator= (const PrivateUserFolders&) = delete;

    const std::filesystem::path& getConfigHome() const { return configHome; }

private:
    std::filesystem::path root, configHome;
};
