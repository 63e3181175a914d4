#pragma once

#include "ClapAbiAdditions.h"

#include <clap/ext/timer-support.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

namespace juce
{
class MessageThread;
}

namespace torvanel_clap
{
/** JUCE inside the module, from the first plug-in creation to the entry's last deinit.

    Until a host offers its main loop, JUCE's own background thread dispatches messages, as
    in JUCE's VST3 modules on Linux. Once a plug-in's host offers posix-fd-support or
    timer-support, the host's main thread becomes JUCE's message thread and JUCE's file
    descriptors (message queue, X11 connection) are handed to that host, so the editor, its
    timers and the parameter tree's timer run where CLAP's main-thread calls arrive. With
    several instances one host drives the loop at a time; the last one to leave gives the
    loop back to the background thread.

    Main thread only, except the file-descriptor notifications from JUCE.
*/
class JuceRuntime final
{
public:
    static JuceRuntime& getOrCreate();
    static void shutdown();

    void attachHost (const clap_plugin* plugin, const clap_host* host);
    void detachHost (const clap_plugin* plugin);

    /** The plug-in extensions through which a host drives JUCE's message loop
        (posix-fd-support, timer-support), or nullptr for any other id. */
    static const void* getMessageLoopExtension (const char* id);

    ~JuceRuntime();

private:
    JuceRuntime();

    void handleFd (int fd);
    void handleTimer (const clap_plugin* plugin, clap_id timerId);

    struct Attachment
    {
        const clap_plugin* plugin = nullptr;
        const clap_host* host = nullptr;
        const clap_host_posix_fd_support* fdSupport = nullptr;
        const clap_host_timer_support* timerSupport = nullptr;
    };

    class FdListener;

    void refreshRegistration();
    void unregisterFromDriver();
    void registerWithDriver();

    juce::ScopedJuceInitialiser_GUI initialiser;
    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> messageThread;
    std::unique_ptr<FdListener> fdListener;

    std::recursive_mutex attachmentLock;
    std::vector<Attachment> attachments;
    Attachment registeredWith;
    std::vector<int> registeredFds;
    clap_id timerId = CLAP_INVALID_ID;

    JUCE_DECLARE_NON_COPYABLE (JuceRuntime)
};
} // namespace torvanel_clap
