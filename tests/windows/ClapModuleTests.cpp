// The built CLAP module as a Windows host loads it: LoadLibrary, its entry, audio, and the
// editor embedded in a Win32 window that the host's own message loop serves.

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/plugin-factory.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <windows.h>

namespace
{
// Shared by every test in the suite: set once in SetUpTestSuite and released in TearDownTestSuite.
const clap_plugin_entry* entry = nullptr;
HMODULE moduleHandle = nullptr;

// Drains this thread's Win32 queue until the time is up, sleeping 5 ms between drains; with no
// host extensions, only this loop serves the editor.
void runMessageLoopFor (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < end)
    {
        MSG message;

        while (::PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage (&message);
            ::DispatchMessageW (&message);
        }

        ::Sleep (5);
    }
}

// EnumChildWindows visits every descendant, not only direct children; the callback appends each
// one to the vector whose address travels in the LPARAM.
std::vector<HWND> childWindowsOf (HWND parent)
{
    std::vector<HWND> children;
    ::EnumChildWindows (parent, [] (HWND child, LPARAM list) -> BOOL
    {
        reinterpret_cast<std::vector<HWND>*> (list)->push_back (child);
        return TRUE;
    }, reinterpret_cast<LPARAM> (&children));
    return children;
}

/** A host that offers no extensions: on Windows its message loop alone serves the plug-in. */
class ClapModuleOnWindows : public testing::Test
{
protected:
    // Loads the module once for the suite; an ASSERT here only leaves this function, so SetUp
    // checks entry again and fails each test after a failed load.
    static void SetUpTestSuite()
    {
        const auto path = std::filesystem::absolute (TORVANEL_CLAP_MODULE_PATH);
        moduleHandle = ::LoadLibraryW (path.wstring().c_str());
        ASSERT_NE (moduleHandle, nullptr);
        entry = reinterpret_cast<const clap_plugin_entry*> (::GetProcAddress (moduleHandle, "clap_entry"));
        ASSERT_NE (entry, nullptr);
        // init receives the module path and must succeed before get_factory is called.
        ASSERT_TRUE (entry->init (path.string().c_str()));
    }

    // deinit runs code inside the module, so it has to come before FreeLibrary unloads it.
    static void TearDownTestSuite()
    {
        if (entry != nullptr)
            entry->deinit();

        if (moduleHandle != nullptr)
            ::FreeLibrary (moduleHandle);
    }

    void SetUp() override
    {
        ASSERT_NE (entry, nullptr);
        host.clap_version = CLAP_VERSION;
        host.name = "Windows test host";
        host.vendor = "Quillmar Audio";
        host.url = "";
        host.version = "1.0";
        // Every extension query gets nullptr, so the plug-in sees no host extensions at all, timer
        // and fd support included.
        host.get_extension = [] (const clap_host*, const char*) -> const void* { return nullptr; };
        host.request_restart = [] (const clap_host*) {};
        host.request_process = [] (const clap_host*) {};
        host.request_callback = [] (const clap_host*) {};

        const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE (factory, nullptr);
        // The factory must expose exactly one plug-in; init must then follow create before any
        // other call.
        ASSERT_EQ (factory->get_plugin_count (factory), 1u);
        plugin = factory->create_plugin (factory, &host, "com.quillmaraudio.torvanel");
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->init (plugin));
    }

    // This also destroys a plug-in whose init failed, because SetUp stores the pointer before
    // calling init.
    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->destroy (plugin);
    }

    // Handed to create_plugin by address, so it lives as long as the fixture and the plug-in
    // created with it.
    clap_host host {};
    const clap_plugin* plugin = nullptr;
};
} // namespace

TEST_F (ClapModuleOnWindows, OffersTheWin32WindowApiAndNoPosixMessageLoop)
{
    // The POSIX message-loop extensions are absent: on Windows the host's own message loop must
    // drive the editor.
    EXPECT_EQ (plugin->get_extension (plugin, "clap.posix-fd-support"), nullptr);
    EXPECT_EQ (plugin->get_extension (plugin, "clap.timer-support"), nullptr);

    const auto* gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WIN32, false));
    // Only embedding is offered: Win32 as a floating window and any X11 request are refused.
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE (floating);
}

TEST_F (ClapModuleOnWindows, ProcessesABassLineIntoFiniteNonSilentOutput)
{
    constexpr uint32_t frames = 512;
    // Minimum and maximum block sizes are both 512, matching the fixed block every process call
    // below passes.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, frames, frames));
    ASSERT_TRUE (plugin->start_processing (plugin));

    std::vector<float> inLeft (frames), inRight (frames), outLeft (frames), outRight (frames);
    float* inputs[] { inLeft.data(), inRight.data() };
    float* outputs[] { outLeft.data(), outRight.data() };
    // Fields are data32, data64, channel count, latency and constant mask: two float channels and
    // no double buffers.
    clap_audio_buffer input { inputs, nullptr, 2, 0, 0 };
    clap_audio_buffer output { outputs, nullptr, 2, 0, 0 };

    // An empty input list, and an output list that accepts and drops whatever the plug-in pushes.
    clap_input_events noEvents {};
    noEvents.size = [] (const clap_input_events*) -> uint32_t { return 0; };
    noEvents.get = [] (const clap_input_events*, uint32_t) -> const clap_event_header* { return nullptr; };
    clap_output_events ignoredEvents {};
    ignoredEvents.try_push = [] (const clap_output_events*, const clap_event_header*) { return true; };

    clap_process process {};
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &noEvents;
    process.out_events = &ignoredEvents;

    double energy = 0.0;
    bool allFinite = true;

    // 40 blocks of 512 are 20480 frames, about 0.43 s of a 55 Hz sine at amplitude 0.25; the phase
    // uses the absolute frame index, so it runs on across blocks.
    for (int block = 0; block < 40; ++block)
    {
        for (uint32_t i = 0; i < frames; ++i)
            inLeft[i] = inRight[i] = 0.25f * (float) std::sin (2.0 * 3.14159265358979 * 55.0 * (block * frames + i) / 48000.0);

        // steady_time counts samples from the first block, the same index the sine uses.
        process.steady_time = (int64_t) block * frames;
        ASSERT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE);

        for (uint32_t i = 0; i < frames; ++i)
        {
            allFinite = allFinite && std::isfinite (outLeft[i]) && std::isfinite (outRight[i]);
            energy += (double) outLeft[i] * outLeft[i] + (double) outRight[i] * outRight[i];
        }
    }

    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    EXPECT_TRUE (allFinite);
    // Energy is the sum of squares over both channels; the input itself would give 0.25²/2 × 20480
    // × 2 = 1280, so 1.0 only rules out near-silence.
    EXPECT_GT (energy, 1.0);
}

TEST_F (ClapModuleOnWindows, EmbedsTheEditorInTheHostsWindowAndRemovesIt)
{
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);

    auto* parent = ::CreateWindowExW (0, L"STATIC", L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                      0, 0, 1500, 900, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE (parent, nullptr);

    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_WIN32, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    // A 16:9 aspect checked by cross-multiplying, e.g. 960 × 9 = 8640 = 540 × 16.
    EXPECT_EQ (width * 9, height * 16);

    clap_window window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    // Half a second of pumping lets the editor's window appear and lay out before it is inspected.
    runMessageLoopFor (500);

    const auto children = childWindowsOf (parent);
    // Exactly one descendant: the editor's window, with no child windows of its own.
    ASSERT_EQ (children.size(), 1u);
    RECT client {};
    ::GetClientRect (children.front(), &client);
    EXPECT_EQ ((uint32_t) (client.right - client.left), width);
    EXPECT_EQ ((uint32_t) (client.bottom - client.top), height);
    EXPECT_TRUE (::IsWindowVisible (children.front()));

    // A host-side resize reaches the editor's window.
    uint32_t smallerWidth = 960, smallerHeight = 540;
    // adjust_size may change the requested 960 × 540, so set_size gets whatever it returns.
    ASSERT_TRUE (gui->adjust_size (plugin, &smallerWidth, &smallerHeight));
    ASSERT_TRUE (gui->set_size (plugin, smallerWidth, smallerHeight));
    runMessageLoopFor (200);
    ::GetClientRect (children.front(), &client);
    EXPECT_EQ ((uint32_t) (client.right - client.left), smallerWidth);

    gui->destroy (plugin);
    runMessageLoopFor (200);
    // After destroy and more pumping, nothing of the editor remains under the host's window.
    EXPECT_TRUE (childWindowsOf (parent).empty());
    ::DestroyWindow (parent);
}

TEST_F (ClapModuleOnWindows, RefusesAParentHandleThatNamesNoWindow)
{
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_WIN32, false));

    auto* destroyed = ::CreateWindowExW (0, L"STATIC", L"Gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE (destroyed, nullptr);
    ::DestroyWindow (destroyed);

    // A null handle, the handle of a window already destroyed, and a fixed value: set_parent must
    // refuse each, and a failure prints the handle.
    for (auto* handle : { (HWND) nullptr, destroyed, (HWND) (intptr_t) 0x7ffffff0 })
    {
        clap_window window {};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = handle;
        EXPECT_FALSE (gui->set_parent (plugin, &window)) << handle;
    }

    gui->destroy (plugin);
}
