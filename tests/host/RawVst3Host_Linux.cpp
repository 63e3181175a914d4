#include "RawVst3Host.h"

// A Linux host enters the module with its library handle and leaves it before unloading.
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
} // namespace rawhost
