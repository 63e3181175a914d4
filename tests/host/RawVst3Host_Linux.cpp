#include "RawVst3Host.h"

// A Linux host enters the module with its library handle and leaves it before unloading;
// it embeds views in X11 windows.
namespace rawhost
{
bool Module::enter()
{
    using Entry = bool (*) (void*);
    const auto entry = (Entry) library.getFunction ("ModuleEntry");
    return entry != nullptr && entry (library.getNativeHandle());
}

void Module::exit()
{
    using Exit = bool (*)();

    if (const auto exitFunction = (Exit) library.getFunction ("ModuleExit"))
        exitFunction();
}

Steinberg::FIDString getNativeViewType()
{
    return Steinberg::kPlatformTypeX11EmbedWindowID;
}
} // namespace rawhost
