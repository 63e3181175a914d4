#include "PrivateUserFolders.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>
#include <shlobj.h>

namespace
{
// The name the Wine test runner gives every test process's own user.
constexpr const wchar_t* privateUserPrefix = L"torvanel-test-";
} // namespace

PrivateUserFolders::PrivateUserFolders()
{
    wchar_t user[256] {};
    DWORD userLength = 256;
    wchar_t appData[MAX_PATH] {};

    if (! ::GetUserNameW (user, &userLength) || std::wstring (user).rfind (privateUserPrefix, 0) != 0
        || ! ::SHGetSpecialFolderPathW (nullptr, appData, CSIDL_APPDATA, FALSE))
    {
        std::fputs ("Test programs run only as a private user: scripts/test-windows.sh\n", stderr);
        std::abort();
    }

    configHome = appData;
    root = configHome.parent_path().parent_path();
    ::_wputenv_s (L"HOME", root.c_str());
    ::_wputenv_s (L"XDG_CONFIG_HOME", configHome.c_str());
}

// The test runner removes the private user's profile.
PrivateUserFolders::~PrivateUserFolders() = default;
