// Hosts that end without calling the entry's deinit. Each loads the module, creates a plug-in
// and runs a block, then, by its first argument:
//   destroyed          returns from main with the plug-in destroyed and the module initialised;
//   alive              returns from main with the plug-in alive and its editor open;
//   x-error            has no X error handler of its own and gives the editor an InputOnly
//                      window, which cannot hold it: the X error ends the process inside
//                      gui.set_parent through Xlib's default handler (exit status 1);
//   x-error-host-loop  the same from a host that offers its main loop (timer-support), so
//                      that its thread is JUCE's message thread.
// The process must end cleanly, with its own exit status: 0 from main (and, in the sanitizer
// builds, no report from the module's exit), or the X error handler's. The x-error hosts run
// inside the host test, whose private user folders they share.

#include "support/PrivateUserFolders.h"

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace
{
// Distinct from Xlib's exit status 1.
constexpr int couldNotStart = 2;
constexpr int setParentReturned = 3;

const clap_host_timer_support timerSupport {
    [] (const clap_host*, uint32_t, clap_id* timerId)
    {
        *timerId = 1;
        return true;
    },
    [] (const clap_host*, clap_id) { return true; },
};

bool offersMainLoop = false;

const void* getHostExtension (const clap_host*, const char* id)
{
    return offersMainLoop && std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 ? &timerSupport : nullptr;
}
} // namespace

// After a report AddressSanitizer would otherwise end the process with Xlib's exit status 1.
extern "C" const char* __asan_default_options()
{
    return "exitcode=23";
}

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "destroyed";
    const auto endsInXError = mode == "x-error" || mode == "x-error-host-loop";
    offersMainLoop = mode == "x-error-host-loop";

    std::optional<PrivateUserFolders> userFolders;

    if (! endsInXError)
        userFolders.emplace();

    auto* handle = ::dlopen (TORVANEL_CLAP_MODULE_PATH, RTLD_LOCAL | RTLD_NOW);
    auto* entry = handle != nullptr ? static_cast<const clap_plugin_entry*> (::dlsym (handle, "clap_entry")) : nullptr;

    if (entry == nullptr || ! entry->init (TORVANEL_CLAP_MODULE_PATH))
    {
        std::fprintf (stderr, "could not load the module\n");
        return couldNotStart;
    }

    const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    const clap_host host {
        CLAP_VERSION, nullptr, "exit test", "", "", "1", getHostExtension,
        [] (const clap_host*) {}, [] (const clap_host*) {}, [] (const clap_host*) {},
    };

    const auto* plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);

    if (plugin == nullptr || ! plugin->init (plugin) || ! plugin->activate (plugin, 48000.0, 1, 512))
    {
        std::fprintf (stderr, "could not start the plug-in\n");
        return couldNotStart;
    }

    float left[512] {}, right[512] {};
    float* channels[] { left, right };
    clap_audio_buffer buffer { channels, nullptr, 2, 0, 0 };
    clap_process process {};
    process.frames_count = 512;
    process.steady_time = -1;
    process.audio_inputs = &buffer;
    process.audio_outputs = &buffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;

    plugin->start_processing (plugin);
    plugin->process (plugin, &process);
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);

    if (mode == "destroyed")
    {
        plugin->destroy (plugin);
        return 0;
    }

    // The editor brings in the framework's window and graphics state, which must be gone
    // cleanly too. Like desktop hosts, this one makes Xlib thread-safe and keeps X errors from
    // ending the process, unless it is to end in one.
    XInitThreads();

    if (! endsInXError)
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    auto* display = XOpenDisplay (nullptr);
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));

    if (display == nullptr || gui == nullptr || ! gui->create (plugin, CLAP_WINDOW_API_X11, false))
    {
        std::fprintf (stderr, "could not open the editor\n");
        return couldNotStart;
    }

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;

    if (endsInXError)
    {
        XSetWindowAttributes attributes {};
        window.x11 = XCreateWindow (display, DefaultRootWindow (display), 0, 0, 1280, 720, 0, 0, InputOnly,
                                    CopyFromParent, 0, &attributes);
    }
    else
    {
        window.x11 = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1280, 720, 0, 0, 0);
    }

    XMapWindow (display, window.x11);
    XSync (display, False);

    const auto attached = gui->set_parent (plugin, &window);

    if (endsInXError)
    {
        std::fprintf (stderr, "gui.set_parent returned %s without an X error\n", attached ? "true" : "false");
        return setParentReturned;
    }

    if (! attached || ! gui->show (plugin))
    {
        std::fprintf (stderr, "could not show the editor\n");
        return couldNotStart;
    }

    return 0;
}
