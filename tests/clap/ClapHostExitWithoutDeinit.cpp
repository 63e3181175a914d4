// A host that ends without calling the entry's deinit: loads the module, creates a plug-in,
// runs a block, and returns from main with the module still initialised ("alive": the plug-in
// still exists too, with its editor open). The process must end cleanly: exit code 0 and, in
// the sanitizer builds, no report from the module's exit.

#include "support/PrivateUserFolders.h"

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    const bool keepPluginAlive = argc > 1 && std::strcmp (argv[1], "alive") == 0;
    PrivateUserFolders userFolders;

    auto* handle = ::dlopen (TORVANEL_CLAP_MODULE_PATH, RTLD_LOCAL | RTLD_NOW);
    auto* entry = handle != nullptr ? static_cast<const clap_plugin_entry*> (::dlsym (handle, "clap_entry")) : nullptr;

    if (entry == nullptr || ! entry->init (TORVANEL_CLAP_MODULE_PATH))
    {
        std::fprintf (stderr, "could not load the module\n");
        return 1;
    }

    const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    const clap_host host {
        CLAP_VERSION, nullptr, "exit test", "", "", "1",
        [] (const clap_host*, const char*) -> const void* { return nullptr; },
        [] (const clap_host*) {}, [] (const clap_host*) {}, [] (const clap_host*) {},
    };

    const auto* plugin = factory->create_plugin (factory, &host, factory->get_plugin_descriptor (factory, 0)->id);

    if (plugin == nullptr || ! plugin->init (plugin) || ! plugin->activate (plugin, 48000.0, 1, 512))
    {
        std::fprintf (stderr, "could not start the plug-in\n");
        return 1;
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

    if (! keepPluginAlive)
    {
        plugin->destroy (plugin);
        return 0;
    }

    // The editor brings in the framework's window and graphics state, which must be gone
    // cleanly too. Like desktop hosts, this one makes Xlib thread-safe and keeps X errors from
    // ending the process.
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);
    const auto* gui = static_cast<const clap_plugin_gui*> (plugin->get_extension (plugin, CLAP_EXT_GUI));

    if (display == nullptr || gui == nullptr || ! gui->create (plugin, CLAP_WINDOW_API_X11, false))
    {
        std::fprintf (stderr, "could not open the editor\n");
        return 1;
    }

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1280, 720, 0, 0, 0);
    XMapWindow (display, window.x11);
    XSync (display, False);

    if (! gui->set_parent (plugin, &window) || ! gui->show (plugin))
    {
        std::fprintf (stderr, "could not show the editor\n");
        return 1;
    }

    return 0;
}
