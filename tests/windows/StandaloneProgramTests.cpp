// The standalone Torvanel.exe as a user starts it: its own process, its own window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

namespace
{
struct WindowSearch
{
    DWORD processId;
    HWND found = nullptr;
};

/** The program's visible top-level window titled "Torvanel", or nullptr. */
HWND findProgramWindow (DWORD processId)
{
    WindowSearch search { processId };

    ::EnumWindows ([] (HWND window, LPARAM parameter) -> BOOL
    {
        auto& s = *reinterpret_cast<WindowSearch*> (parameter);
        DWORD owner = 0;
        ::GetWindowThreadProcessId (window, &owner);
        wchar_t title[64] {};
        ::GetWindowTextW (window, title, 64);

        if (owner == s.processId && ::IsWindowVisible (window) && std::wstring (title) == L"Torvanel")
        {
            s.found = window;
            return FALSE;
        }

        return TRUE;
    }, reinterpret_cast<LPARAM> (&search));

    return search.found;
}

class StandaloneProgram : public testing::Test
{
protected:
    void TearDown() override
    {
        if (process.hProcess != nullptr)
        {
            if (::WaitForSingleObject (process.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess (process.hProcess, 1);

            ::CloseHandle (process.hProcess);
            ::CloseHandle (process.hThread);
        }
    }

    void start()
    {
        const auto program = std::filesystem::absolute (TORVANEL_STANDALONE_PATH).wstring();
        auto commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup { sizeof (STARTUPINFOW) };
        ASSERT_TRUE (::CreateProcessW (program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                       nullptr, nullptr, &startup, &process));
    }

    /** Closes the window as its close button does and waits for the program to end; its exit
        code, or -1 when it does not end within a minute. */
    long closeAndWait (HWND window)
    {
        ::PostMessageW (window, WM_CLOSE, 0, 0);
        DWORD exitCode = 1;

        if (::WaitForSingleObject (process.hProcess, 60000) != WAIT_OBJECT_0 || ! ::GetExitCodeProcess (process.hProcess, &exitCode))
            return -1;

        ::CloseHandle (process.hProcess);
        ::CloseHandle (process.hThread);
        process = {};
        return (long) exitCode;
    }

    HWND waitForWindow()
    {
        for (int attempt = 0; attempt < 600; ++attempt)
        {
            if (auto* window = findProgramWindow (process.dwProcessId))
                return window;

            if (::WaitForSingleObject (process.hProcess, 100) != WAIT_TIMEOUT)
                return nullptr;
        }

        return nullptr;
    }

    PROCESS_INFORMATION process {};
};

std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

TEST_F (StandaloneProgram, ShowsTheEditorKeepsItsFoldersAndSavesItsSettingsWhenClosed)
{
    const auto ourFolder = std::filesystem::path (_wgetenv (L"XDG_CONFIG_HOME")) / L"Torvanel";
    ASSERT_FALSE (std::filesystem::exists (ourFolder));

    start();
    auto* window = waitForWindow();
    ASSERT_NE (window, nullptr) << "no window \"Torvanel\"";

    // The window holds the editor, at least at its smallest size.
    RECT client {};
    ASSERT_TRUE (::GetClientRect (window, &client));
    EXPECT_GE (client.right - client.left, 960);
    EXPECT_GE (client.bottom - client.top, 540);
    EXPECT_TRUE (std::filesystem::is_directory (ourFolder / L"Presets"));

    // Closed as its close button does, the program must be gone promptly, not linger.
    const auto closedAt = std::chrono::steady_clock::now();
    ::PostMessageW (window, WM_CLOSE, 0, 0);
    ASSERT_EQ (::WaitForSingleObject (process.hProcess, 60000), WAIT_OBJECT_0);
    const std::chrono::duration<double> timeToExit = std::chrono::steady_clock::now() - closedAt;
    EXPECT_LT (timeToExit.count(), 3.0) << "the program ended " << timeToExit.count() << " s after WM_CLOSE";

    DWORD exitCode = 1;
    ::GetExitCodeProcess (process.hProcess, &exitCode);
    EXPECT_EQ (exitCode, 0u);

    const auto settings = ourFolder / L"Torvanel.settings";
    ASSERT_TRUE (std::filesystem::is_regular_file (settings));
    EXPECT_GT (std::filesystem::file_size (settings), 0u);
}

// The framework's reader recurses once per level: this file used to end the program at start.
TEST_F (StandaloneProgram, MovesASettingsFileTooDeepForTheFrameworkAsideAndStartsTwice)
{
    const auto ourFolder = std::filesystem::path (_wgetenv (L"XDG_CONFIG_HOME")) / L"Torvanel";
    const auto settings = ourFolder / L"Torvanel.settings";
    const auto aside = ourFolder / L"Torvanel.settings.unreadable";
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"deep\">";

    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    for (int i = 0; i < 200000; ++i)
        deep += "</a>";

    deep += "</VALUE></PROPERTIES>\n";
    ASSERT_TRUE (std::filesystem::create_directories (ourFolder));
    std::ofstream (settings, std::ios::binary) << deep;

    start();
    auto* window = waitForWindow();
    ASSERT_NE (window, nullptr) << "no window \"Torvanel\" with the deep settings file";
    EXPECT_EQ (readFile (aside), deep);
    ASSERT_EQ (closeAndWait (window), 0);
    EXPECT_NE (readFile (settings).find ("name=\"filterState\""), std::string::npos);

    // The settings it wrote are read as usual; the file aside stays as it was.
    start();
    window = waitForWindow();
    ASSERT_NE (window, nullptr) << "no window \"Torvanel\" on the second start";
    ASSERT_EQ (closeAndWait (window), 0);
    EXPECT_NE (readFile (settings).find ("name=\"filterState\""), std::string::npos);
    EXPECT_EQ (readFile (aside), deep);
    EXPECT_FALSE (std::filesystem::exists (ourFolder / L"Torvanel.settings.unreadable-2"));
}
