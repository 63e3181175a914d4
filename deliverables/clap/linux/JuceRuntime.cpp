// JUCE's message thread opens the X11 connection, so it needs the X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "JuceRuntime.h"
#include "MessageThreadAccess.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace torvanel_clap
{
namespace
{
// A host's timer only stands in for file-descriptor support, so it runs at display rate.
constexpr uint32_t timerPeriodMs = 16;

// Bounds one timer tick when something keeps posting messages.
constexpr int maxMessagesPerTick = 256;

// JUCE's shutdown waits for its threads, and the message thread for whoever holds its lock.
// An exit from inside a call that has the message thread's access (an X error handler or a
// host callback that ends the process) leaves the message thread parked on this thread's
// lock, or leaves this thread, the message thread itself, halfway through JUCE's work and
// perhaps inside Xlib with the display locked; an exit on one of JUCE's own threads would
// have that thread wait for itself. The shutdown would never end.
bool shutdownWouldNeverEnd()
{
    return isInsideMessageThreadCall() || juce::Thread::getCurrentThread() != nullptr;
}

// An exit handler registered while exit runs is called next, with exit's status: the process
// ends there with that status, before any more of its exit handlers run beside JUCE's threads.
void endProcessWithExitStatus()
{
    if (on_exit ([] (int status, void*) { std::_Exit (status); }, nullptr) != 0)
        std::_Exit (EXIT_FAILURE);
}

struct ShutdownWhenStaticsEnd
{
    ~ShutdownWhenStaticsEnd()
    {
        if (shutdownWouldNeverEnd())
            endProcessWithExitStatus();
        else
            JuceRuntime::shutdown();
    }
};

/** Makes the window manager's atoms that JUCE looks up without making them and then names in
    requests regardless: WM_PROTOCOLS on every window it creates, WM_STATE whenever it asks
    whether a window is minimised. On a display without a window manager they do not exist,
    and the server answers those requests with BadAtom for atom 0, which reaches the host's X
    error handler. A running window manager has made them already, so nothing changes there.

    The connection stays open until JUCE has its own, so that a server with no other client
    does not reset and forget them in between.
*/
class WindowManagerAtoms final
{
public:
    WindowManagerAtoms()
    {
        auto* openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (x11.getFunction ("XOpenDisplay"));
        auto* internAtoms = reinterpret_cast<decltype (&XInternAtoms)> (x11.getFunction ("XInternAtoms"));
        closeDisplay = reinterpret_cast<decltype (&XCloseDisplay)> (x11.getFunction ("XCloseDisplay"));

        if (openDisplay == nullptr || internAtoms == nullptr || closeDisplay == nullptr)
            return;

        // The display JUCE opens.
        const auto* name = std::getenv ("DISPLAY");
        display = openDisplay (name != nullptr && *name != 0 ? name : ":0.0");

        if (display == nullptr)
            return;

        char* names[] { const_cast<char*> ("WM_PROTOCOLS"), const_cast<char*> ("WM_TAKE_FOCUS"),
                        const_cast<char*> ("WM_DELETE_WINDOW"), const_cast<char*> ("WM_STATE") };
        Atom atoms[std::size (names)] {};
        internAtoms (display, names, (int) std::size (names), False, atoms);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

private:
    juce::DynamicLibrary x11 { "libX11.so.6" };
    decltype (&XCloseDisplay) closeDisplay = nullptr;
    ::Display* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerAtoms)
};
} // namespace

class JuceRuntime::FdListener final : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit FdListener (JuceRuntime& ownerIn) : owner (ownerIn)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~FdListener() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

private:
    void fdCallbacksChanged() override { owner.refreshRegistration(); }

    JuceRuntime& owner;
};

JuceRuntime::JuceRuntime()
{
    {
        // JUCE's message thread opens JUCE's display as it starts.
        const WindowManagerAtoms windowManagerAtoms;
        messageThread = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
    }

    fdListener = std::make_unique<FdListener> (*this);

    // A host may exit without the entry's deinit while JUCE's message and timer threads run.
    // Made now, after JUCE has made its own statics, this one is destroyed before them (at the
    // process's end, or when the module is unloaded) and shuts JUCE down while it still can;
    // after a deinit it finds nothing left to do.
    static const ShutdownWhenStaticsEnd shutdownWhenStaticsEnd;
}

JuceRuntime::~JuceRuntime()
{
    {
        const std::lock_guard<std::recursive_mutex> lock (attachmentLock);
        attachments.clear();
        unregisterFromDriver();
    }

    fdListener.reset();

    // The background thread must be the message thread again before JUCE shuts down.
    if (! (*messageThread)->isRunning())
        (*messageThread)->start();

    messageThread.reset();
}

void JuceRuntime::attachHost (const clap_plugin* plugin, const clap_host* host)
{
    Attachment attachment;
    attachment.plugin = plugin;
    attachment.host = host;

    if (host != nullptr && host->get_extension != nullptr)
    {
        auto* fds = static_cast<const clap_host_posix_fd_support*> (host->get_extension (host, CLAP_EXT_POSIX_FD_SUPPORT));
        auto* timers = static_cast<const clap_host_timer_support*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));

        if (fds != nullptr && fds->register_fd != nullptr && fds->unregister_fd != nullptr)
            attachment.fdSupport = fds;

        if (timers != nullptr && timers->register_timer != nullptr && timers->unregister_timer != nullptr)
            attachment.timerSupport = timers;
    }

    if (attachment.fdSupport == nullptr && attachment.timerSupport == nullptr)
        return;

    const std::lock_guard<std::recursive_mutex> lock (attachmentLock);

    if (attachments.empty())
    {
        (*messageThread)->stop();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    attachments.push_back (attachment);
    refreshRegistration();
}

void JuceRuntime::detachHost (const clap_plugin* plugin)
{
    const std::lock_guard<std::recursive_mutex> lock (attachmentLock);

    const auto found = std::find_if (attachments.begin(), attachments.end(),
                                     [plugin] (const Attachment& a) { return a.plugin == plugin; });

    if (found == attachments.end())
        return;

    attachments.erase (found);
    refreshRegistration();

    if (attachments.empty())
        (*messageThread)->start();
}

const void* JuceRuntime::getMessageLoopExtension (const char* id)
{
    static const clap_plugin_timer_support timerSupport {
        [] (const clap_plugin* p, clap_id timerId) { getOrCreate().handleTimer (p, timerId); },
    };

    static const clap_plugin_posix_fd_support fdSupport {
        [] (const clap_plugin*, int fd, clap_posix_fd_flags_t) { getOrCreate().handleFd (fd); },
    };

    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)     return &timerSupport;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)  return &fdSupport;

    return nullptr;
}

void JuceRuntime::handleFd (int fd)
{
    const ScopedMessageThreadCall call;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void JuceRuntime::handleTimer (const clap_plugin* plugin, clap_id id)
{
    if (plugin != registeredWith.plugin || id != timerId)
        return;

    const ScopedMessageThreadCall call;

    for (int i = 0; i < maxMessagesPerTick; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

void JuceRuntime::refreshRegistration()
{
    const std::lock_guard<std::recursive_mutex> lock (attachmentLock);
    unregisterFromDriver();
    registerWithDriver();
}

void JuceRuntime::unregisterFromDriver()
{
    const auto& old = registeredWith;

    if (old.host != nullptr)
    {
        if (old.fdSupport != nullptr)
            for (auto fd : registeredFds)
                old.fdSupport->unregister_fd (old.host, fd);

        if (old.timerSupport != nullptr && timerId != CLAP_INVALID_ID)
            old.timerSupport->unregister_timer (old.host, timerId);
    }

    registeredFds.clear();
    timerId = CLAP_INVALID_ID;
    registeredWith = {};
}

void JuceRuntime::registerWithDriver()
{
    if (attachments.empty())
        return;

    registeredWith = attachments.front();
    const auto& driver = registeredWith;

    if (driver.fdSupport != nullptr)
    {
        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (driver.fdSupport->register_fd (driver.host, fd, CLAP_POSIX_FD_READ))
                registeredFds.push_back (fd);
    }
    else if (driver.timerSupport != nullptr)
    {
        clap_id id = CLAP_INVALID_ID;

        if (driver.timerSupport->register_timer (driver.host, timerPeriodMs, &id))
            timerId = id;
    }
}
} // namespace torvanel_clap
