#pragma once

#include <clap/plugin.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace torvanel_clap
{
/** JUCE inside the module, from the first plug-in creation to the entry's last deinit.

    On Windows the thread that creates the first plug-in, the host's main thread, becomes
    JUCE's message thread: JUCE's hidden message window is served by the host's own message
    loop, as for any Windows plug-in, so a host needs no extension to drive it. A host that
    exits without the entry's deinit leaves JUCE to the end of the process: by the time a DLL
    hears of it, Windows has ended every other thread, and JUCE's shutdown would wait for them.
*/
class JuceRuntime final
{
public:
    static JuceRuntime& getOrCreate();
    static void shutdown();

    void attachHost (const clap_plugin*, const clap_host*) {}
    void detachHost (const clap_plugin*) {}

    /** The host's message loop serves JUCE: no plug-in extension is needed for it. */
    static const void* getMessageLoopExtension (const char*) { return nullptr; }

private:
    JuceRuntime() = default;

    juce::ScopedJuceInitialiser_GUI initialiser;

    JUCE_DECLARE_NON_COPYABLE (JuceRuntime)
};
} // namespace torvanel_clap
