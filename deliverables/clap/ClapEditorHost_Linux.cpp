// The editor asks X about the host's window on JUCE's own connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapEditorHost.h"

#include <atomic>

namespace torvanel_clap
{
namespace
{
// Errors for the requests this thread waits on are read, and handled, on this thread.
struct WindowQuery
{
    ::Display* display;
    unsigned long firstRequest;
    bool failed = false;
};

thread_local WindowQuery* pendingQuery = nullptr;
std::atomic<XErrorHandler> hostErrorHandler { nullptr };

int handleXError (::Display* display, XErrorEvent* error)
{
    if (auto* query = pendingQuery; query != nullptr && display == query->display && error->serial >= query->firstRequest)
    {
        query->failed = true;
        return 0;
    }

    // Anything else goes where it would have gone without this handler.
    if (auto* handler = hostErrorHandler.load())
        return handler (display, error);

    return 0;
}

/** Whether the id names a window. Asked under an error handler of our own, so that a host's
    wrong id never reaches the host's handler (Xlib's default one ends the process); the
    host's handler is back in place afterwards. */
bool isWindow (::Window id)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (id == None || display == nullptr)
        return false;

    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    WindowQuery query { display, NextRequest (display) };
    const juce::ScopedValueSetter<WindowQuery*> pending (pendingQuery, &query);

    hostErrorHandler = x11.xSetErrorHandler (handleXError);
    XWindowAttributes attributes {};
    const auto found = x11.xGetWindowAttributes (display, id, &attributes) != 0;
    x11.xSetErrorHandler (hostErrorHandler.load());

    return found && ! query.failed;
}
} // namespace

const char* ClapEditorHost::getWindowApi()
{
    return CLAP_WINDOW_API_X11;
}

void* ClapEditorHost::getNativeParent (const clap_window& window)
{
    return isWindow ((::Window) window.x11) ? reinterpret_cast<void*> (window.x11) : nullptr;
}
} // namespace torvanel_clap
