// The editor through clap.gui, embedded in an X11 window made here with Xlib.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <memory>
#include <utility>

using namespace claptest;

namespace
{
// X errors that reached the host's handler, read by whichever thread reads them.
std::atomic<int> hostXErrors { 0 };

int countHostXError (Display*, XErrorEvent*)
{
    ++hostXErrors;
    return 0;
}

struct XDisplay
{
    XDisplay() : display (XOpenDisplay (nullptr)) {}
    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

class ClapGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (x.display == nullptr)
            GTEST_SKIP() << "no X display";

        parent = XCreateSimpleWindow (x.display, DefaultRootWindow (x.display), 0, 0, 1280, 720, 0, 0, 0);
        XMapWindow (x.display, parent);
        XSync (x.display, False);
    }

    void TearDown() override
    {
        if (x.display != nullptr && parent != 0)
            XDestroyWindow (x.display, parent);
    }

    std::vector<Window> children()
    {
        XSync (x.display, False);
        Window root = 0, parentOfParent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;

        if (XQueryTree (x.display, parent, &root, &parentOfParent, &list, &count) != 0)
            result.assign (list, list + count);

        if (list != nullptr)
            XFree (list);

        return result;
    }

    std::pair<unsigned int, unsigned int> sizeOf (Window window)
    {
        Window root = 0;
        int px = 0, py = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (x.display, window, &root, &px, &py, &width, &height, &border, &depth);
        return { width, height };
    }

    bool isMapped (Window window)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (x.display, window, &attributes);
        return attributes.map_state != IsUnmapped;
    }

    /** Runs the host's loop until the X server shows what was asked for, or gives up after
        5 s: a slow machine or an instrumented build may need more than a few rounds. */
    template <typename Condition>
    static bool pumpUntil (Condition&& condition)
    {
        for (int waited = 0; waited < 5000; waited += 10)
        {
            if (condition())
                return true;

            TestHost::pumpAll (10);
        }

        return condition();
    }

    /** Creates the editor and puts it into the parent window. */
    const clap_plugin_gui* attach (TestHost& host)
    {
        auto* gui = host.get<clap_plugin_gui> (CLAP_EXT_GUI);

        if (gui == nullptr || ! gui->create (host.plugin, CLAP_WINDOW_API_X11, false))
            return nullptr;

        clap_window window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;

        if (! gui->set_parent (host.plugin, &window) || ! gui->show (host.plugin))
            return nullptr;

        TestHost::pumpAll (150);
        return gui;
    }

    XDisplay x;
    Window parent = 0;
};
} // namespace

TEST_F (ClapGui, EmbedsTheEditorAndFollowsTheHostsSizes)
{
    TestHost host;
    ASSERT_NE (host.create(), nullptr) << Module::get().error;
    auto* gui = host.get<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

    EXPECT_TRUE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_COCOA, false));

    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (host.plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (host.plugin, CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false)) << "a second editor";

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (host.plugin, &width, &height));
    EXPECT_EQ (width, 1280u);
    EXPECT_EQ (height, 720u);

    EXPECT_TRUE (gui->can_resize (host.plugin));
    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (host.plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width, 16u);
    EXPECT_EQ (hints.aspect_ratio_height, 9u);

    struct Case
    {
        uint32_t width, height, expectedWidth, expectedHeight;
    };

    // 16:9 inside what the host offers, within 960x540 to 1920x1080.
    const Case cases[] {
        { 1600, 900, 1600, 900 }, { 1600, 2000, 1600, 900 }, { 2000, 900, 1600, 900 },
        { 5000, 5000, 1920, 1080 }, { 10, 10, 960, 540 }, { 0, 0, 960, 540 }, { 1000, 1000, 1000, 562 },
    };

    for (const auto& c : cases)
    {
        width = c.width;
        height = c.height;
        ASSERT_TRUE (gui->adjust_size (host.plugin, &width, &height));
        EXPECT_EQ (width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ (height, c.expectedHeight) << c.width << "x" << c.height;
    }

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (host.plugin, &window));
    ASSERT_TRUE (gui->show (host.plugin));
    TestHost::pumpAll (150);

    // JUCE's message queue and X11 connection run on this host's loop.
    EXPECT_GE (host.fds.size(), 2u);

    auto embedded = children();
    ASSERT_EQ (embedded.size(), 1u);
    EXPECT_TRUE (isMapped (embedded[0]));
    EXPECT_EQ (sizeOf (embedded[0]), std::make_pair (1280u, 720u));

    EXPECT_TRUE (gui->set_size (host.plugin, 1600, 900));
    EXPECT_TRUE (pumpUntil ([&] { return sizeOf (embedded[0]) == std::make_pair (1600u, 900u); }))
        << sizeOf (embedded[0]).first << "x" << sizeOf (embedded[0]).second;
    ASSERT_TRUE (gui->get_size (host.plugin, &width, &height));
    EXPECT_EQ (std::make_pair (width, height), std::make_pair (1600u, 900u));

    // A size off the shape is refused and the editor takes the nearest it can.
    EXPECT_FALSE (gui->set_size (host.plugin, 1000, 1000));
    ASSERT_TRUE (gui->get_size (host.plugin, &width, &height));
    EXPECT_EQ (std::make_pair (width, height), std::make_pair (1000u, 562u));

    // Sizes the host set are not requested back.
    EXPECT_TRUE (host.resizeRequests.empty());

    ASSERT_TRUE (gui->hide (host.plugin));
    EXPECT_TRUE (pumpUntil ([&] { return ! isMapped (embedded[0]); }));
    ASSERT_TRUE (gui->show (host.plugin));
    EXPECT_TRUE (pumpUntil ([&] { return isMapped (embedded[0]); }));

    gui->destroy (host.plugin);
    EXPECT_TRUE (pumpUntil ([&] { return children().empty(); }));
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height));
}

TEST_F (ClapGui, EditorEditsReachTheHostAsGesturesAndValues)
{
    TestHost host;
    ASSERT_NE (host.create(), nullptr) << Module::get().error;
    auto* gui = attach (host);
    ASSERT_NE (gui, nullptr);

    const auto embedded = children();
    ASSERT_EQ (embedded.size(), 1u);

    // Wheel steps over a grid of points: whichever land on a knob turn it.
    for (int row = 1; row < 9; ++row)
    {
        for (int column = 1; column < 16; ++column)
        {
            for (const auto button : { Button4, Button4, Button5 })
            {
                XEvent event {};
                event.xbutton.type = ButtonPress;
                event.xbutton.display = x.display;
                event.xbutton.window = embedded[0];
                event.xbutton.root = DefaultRootWindow (x.display);
                event.xbutton.x = column * 80;
                event.xbutton.y = row * 80;
                event.xbutton.button = button;
                event.xbutton.same_screen = True;
                XSendEvent (x.display, embedded[0], True, ButtonPressMask, &event);
                event.xbutton.type = ButtonRelease;
                XSendEvent (x.display, embedded[0], True, ButtonReleaseMask, &event);
            }
        }
    }

    XSync (x.display, False);
    TestHost::pumpAll (300);

    EXPECT_GT (host.flushRequests, 0);
    OutputEvents out;
    auto* params = host.get<clap_plugin_params> (CLAP_EXT_PARAMS);
    params->flush (host.plugin, nullptr, out.list());
    ASSERT_FALSE (out.recorded.empty()) << "no knob moved";

    // Every value arrives inside its parameter's gesture, and the last one is the current value.
    std::map<clap_id, bool> inGesture;
    std::map<clap_id, double> lastValue;

    for (const auto& event : out.recorded)
    {
        if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
        {
            EXPECT_FALSE (inGesture[event.id]);
            inGesture[event.id] = true;
        }
        else if (event.type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            EXPECT_TRUE (inGesture[event.id]);
            inGesture[event.id] = false;
        }
        else
        {
            EXPECT_TRUE (inGesture[event.id]);
            lastValue[event.id] = event.value;
        }
    }

    for (const auto& [id, open] : inGesture)
        EXPECT_FALSE (open) << "gesture of " << id << " left open";

    for (const auto& [id, value] : lastValue)
    {
        double current = 0.0;
        ASSERT_TRUE (params->get_value (host.plugin, id, &current));
        EXPECT_DOUBLE_EQ (current, value);
    }

    gui->destroy (host.plugin);
}

TEST_F (ClapGui, OpensAndClosesRepeatedlyWithAndWithoutTheHostsLoop)
{
    int fdsAfterFirst = -1;

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        TestHost host (round % 2 == 0);
        ASSERT_NE (host.create(), nullptr) << Module::get().error;
        auto* gui = attach (host);
        ASSERT_NE (gui, nullptr);
        EXPECT_EQ (children().size(), 1u);

        // The host may close the editor while audio runs.
        ASSERT_TRUE (host.plugin->activate (host.plugin, 48000.0, 1, 512));
        gui->destroy (host.plugin);
        host.plugin->deactivate (host.plugin);
        TestHost::pumpAll (20);
        EXPECT_TRUE (children().empty());

        host.destroy();

        if (round == 1)
            fdsAfterFirst = countOpenFds();
    }

    EXPECT_EQ (countOpenFds(), fdsAfterFirst);
}

// An id that names no window is refused without an X error reaching the host, whose handler
// may end the process (Xlib's default one does). A real window is then taken, also without
// one: the framework names window manager atoms in its requests that a display without a
// window manager would not have.
TEST_F (ClapGui, SetParentRefusesIdsOfNoWindowAndNoXErrorReachesTheHost)
{
    TestHost host;
    ASSERT_NE (host.create(), nullptr) << Module::get().error;
    auto* gui = host.get<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false));

    const auto destroyed = XCreateSimpleWindow (x.display, DefaultRootWindow (x.display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (x.display, destroyed);
    const auto pixmap = XCreatePixmap (x.display, parent, 8, 8, (unsigned int) DefaultDepth (x.display, DefaultScreen (x.display)));
    XSync (x.display, False);

    hostXErrors = 0;
    auto* previousHandler = XSetErrorHandler (countHostXError);

    const std::pair<const char*, Window> noWindows[] {
        { "None", None }, { "a destroyed window", destroyed }, { "a pixmap", pixmap }, { "an id never given out", 0x3fffff7 },
    };

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;

    for (const auto& [what, id] : noWindows)
    {
        window.x11 = id;
        EXPECT_FALSE (gui->set_parent (host.plugin, &window)) << what;
    }

    TestHost::pumpAll (100);
    EXPECT_EQ (hostXErrors, 0);
    EXPECT_TRUE (children().empty());

    window.x11 = parent;
    EXPECT_TRUE (gui->set_parent (host.plugin, &window));
    EXPECT_TRUE (gui->show (host.plugin));
    EXPECT_TRUE (pumpUntil ([&] { return children().size() == 1 && isMapped (children()[0]); }));
    EXPECT_EQ (hostXErrors, 0) << "from the editor's window in a real parent";

    gui->destroy (host.plugin);
    XFreePixmap (x.display, pixmap);
    XSync (x.display, False);
    XSetErrorHandler (previousHandler);
}

// A host with Xlib's default error handler ends inside gui.set_parent, holding the message
// thread, when its window cannot hold the editor (an InputOnly one). The module's shutdown at
// that exit must not wait for the message thread: the process ends with Xlib's exit status.
TEST_F (ClapGui, AHostEndedByAnXErrorInsideSetParentEndsWithItsStatus)
{
    for (const auto* mode : { "x-error", "x-error-host-loop" })
        EXPECT_EQ (runToEnd ({ TORVANEL_CLAP_EXIT_HOST_PATH, mode }, 30), "exit status 1") << mode;
}
