// The module's only exported symbol, clap_entry, and its one-plug-in factory.

#include "ClapPluginInstance.h"
#include "JuceRuntime.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <mutex>

namespace torvanel_clap
{
namespace
{
// entryLock guards initCount, the number of init calls not yet matched by a deinit.
std::mutex entryLock;
int initCount = 0;

// Hosts may init and deinit more than once; JUCE goes with the last deinit.
bool entryInit (const char*)
{
    const std::lock_guard<std::mutex> lock (entryLock);
    // Init always succeeds and does no JUCE work; the runtime is created only when the first
    // plug-in instance is made.
    ++initCount;
    return true;
}

void entryDeinit()
{
    const std::lock_guard<std::mutex> lock (entryLock);

    // A deinit with no matching init is ignored; e.g. init, init, deinit leaves the count at 1,
    // and JUCE shuts down only at the next deinit.
    if (initCount > 0 && --initCount == 0)
        JuceRuntime::shutdown();
}

const clap_plugin_factory factory {
    [] (const clap_plugin_factory*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory*, uint32_t index) -> const clap_plugin_descriptor*
    {
        // Index 0 is the only plug-in; every other index yields null.
        return index == 0 ? &ClapPluginInstance::getDescriptor() : nullptr;
    },
    [] (const clap_plugin_factory*, const clap_host* host, const char* pluginId) -> const clap_plugin*
    {
        // Null arguments, a host whose CLAP version is incompatible, and any other plug-in id are
        // refused before the runtime is touched.
        if (host == nullptr || pluginId == nullptr || ! clap_version_is_compatible (host->clap_version)
            || std::strcmp (pluginId, ClapPluginInstance::getDescriptor().id) != 0)
            return nullptr;

        JuceRuntime::getOrCreate();
        // The instance is owned through its clap_plugin; the plug-in's destroy callback deletes
        // it.
        return (new ClapPluginInstance (host))->getPlugin();
    },
};

const void* getFactory (const char* factoryId)
{
    // Only the plug-in factory is offered; every other factory id yields null.
    if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
        return &factory;

    return nullptr;
}
} // namespace
} // namespace torvanel_clap

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry {
    { 1, 2, 7 },
    torvanel_clap::entryInit,
    torvanel_clap::entryDeinit,
    torvanel_clap::getFactory,
};
