// Does what the window manager does for a desktop user, on the tests' bare X display:
//   hold <ready file> <seconds>  creates the window-manager protocol atoms, which JUCE only
//                                looks up, touches the ready file and keeps them alive (an X
//                                server forgets its atoms when its last client leaves)
//   wait <pid> <seconds>         waits until the program with that process id shows its
//                                "Torvanel" window
//   close <pid>                  asks that window to close, as its close button would
// Exits 0 on success, 1 when the window is missing or the wait times out.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
constexpr const char* windowTitle = "Torvanel";

/** One property of a window as raw bytes (empty when missing), whatever its type. */
std::string getProperty (Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string value;

    if (property != None
        && XGetWindowProperty (display, window, property, 0, 256, False, AnyPropertyType, &type, &format,
                               &count, &remaining, &data) == Success
        && data != nullptr)
    {
        value.assign (reinterpret_cast<const char*> (data), count * (size_t) (format == 32 ? sizeof (long) : format / 8));
        XFree (data);
    }

    return value;
}

bool belongsTo (Display* display, Window window, unsigned long pid)
{
    // Xlib hands 32-bit properties over as longs.
    const auto value = getProperty (display, window, XInternAtom (display, "_NET_WM_PID", True));
    return value.size() == sizeof (long) && *reinterpret_cast<const unsigned long*> (value.data()) == pid;
}

bool hasTitle (Display* display, Window window)
{
    // JUCE sets WM_NAME as UTF-8, which XFetchName does not read.
    return getProperty (display, window, XA_WM_NAME) == windowTitle;
}

/** The program's visible top-level window with our title, or None. */
Window findWindow (Display* display, unsigned long pid)
{
    Window root = None, parent = None, found = None;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return None;

    for (unsigned int i = 0; i < count && found == None; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable
            && belongsTo (display, children[i], pid)
            && hasTitle (display, children[i]))
            found = children[i];
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

int hold (Display* display, const char* readyFile, int seconds)
{
    XInternAtom (display, "WM_PROTOCOLS", False);
    XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    std::ofstream (readyFile).put ('\n');

    // Ends with the X server (Xlib's I/O error handler exits) or when the time is up.
    alarm ((unsigned int) seconds);

    for (XEvent event;;)
        XNextEvent (display, &event);
}

int wait (Display* display, unsigned long pid, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);

    while (findWindow (display, pid) == None)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::cerr << "no \"" << windowTitle << "\" window of process " << pid << " after " << seconds << " s\n";
            return 1;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return 0;
}

int close (Display* display, unsigned long pid)
{
    const auto window = findWindow (display, pid);

    if (window == None)
    {
        std::cerr << "no \"" << windowTitle << "\" window of process " << pid << " to close\n";
        return 1;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";

    if (! ((command == "hold" && argc == 4) || (command == "wait" && argc == 4) || (command == "close" && argc == 3)))
    {
        std::cerr << "usage: TorvanelWindowManagerStandIn hold <ready file> <seconds> | wait <pid> <seconds> | close <pid>\n";
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::cerr << "cannot open the X display\n";
        return 1;
    }

    // Other tests' windows come and go while we look at them.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    const auto result = command == "hold" ? hold (display, argv[2], std::atoi (argv[3]))
                      : command == "wait" ? wait (display, std::stoul (argv[2]), std::atoi (argv[3]))
                                          : close (display, std::stoul (argv[2]));
    XCloseDisplay (display);
    return result;
}
