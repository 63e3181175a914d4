#include "RawVst3Host.h"

// A Windows host calls the module's InitDll after loading it and ExitDll before unloading;
// it embeds views in HWNDs.
namespace rawhost
{
bool Module::enter()
{
    using Entry = bool (*)();
    const auto entry = (Entry) library.getFunction ("InitDll");
    return entry != nullptr && entry();
}

void Module::exit()
{
    using Exit = bool (*)();

    if (const auto exitFunction = (Exit) library.getFunction ("ExitDll"))
        exitFunction();
}

Steinberg::FIDString getNativeViewType()
{
    return Steinberg::kPlatformTypeHWND;
}

//==============================================================================
// The module serves its messages in the host's Win32 message loop: no run loop to offer.
class ViewFrame::PlatformParts
{
};

ViewFrame::ViewFrame() = default;
ViewFrame::~ViewFrame() = default;

tresult ViewFrame::queryPlatformInterface (const Steinberg::TUID, void** object)
{
    *object = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace rawhost
