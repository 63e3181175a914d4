/*
 * Makes a fresh temporary home with a config folder inside, points HOME and XDG_CONFIG_HOME at
 * them, and removes the whole tree on destruction.
 */
#include "PrivateUserFolders.h"

#include <cstdlib>
#include <string>

#include <stdlib.h>

PrivateUserFolders::PrivateUserFolders()
{
    auto pattern = (std::filesystem::temp_directory_path() / "torvanel-tests-XXXXXX").string();

    // mkdtemp fills in the XXXXXX in place; on failure the process aborts rather than run against
    // the real home.
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    root = pattern;
    configHome = root / "config";
    std::filesystem::create_directories (configHome);
    ::setenv ("HOME", root.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", configHome.c_str(), 1);
}

PrivateUserFolders::~PrivateUserFolders()
{
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}
