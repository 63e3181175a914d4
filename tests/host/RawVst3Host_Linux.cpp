/*
 * Module::enter looks up ModuleEntry and passes it the library's native handle, and Module::exit
 * calls ModuleExit when the module exports it. Each ViewFrame owns one PlatformParts, an IRunLoop
 * that the module reaches through queryPlatformInterface. PlatformParts keeps one handler per file
 * descriptor and mirrors each entry as a callback in JUCE's Linux event loop. Registering and
 * unregistering keep the map and JUCE's callbacks in step, and the destructor clears whatever is
 * still registered.
 */
#include "RawVst3Host.h"

#include <map>

// A Linux host enters the module with its library handle and leaves it before unloading;
// it embeds views in X11 windows, and serves the module's file descriptors in its own event
// loop (here JUCE's).
namespace rawhost
{
using namespace Steinberg;
bool Module::enter()
{
    using Entry = bool (*) (void*);
    const auto entry = (Entry) library.getFunction ("ModuleEntry");
    // The && stops a missing entry point from being called, so enter fails with false; otherwise
    // the entry's own result decides.
    return entry != nullptr && entry (library.getNativeHandle());
}

void Module::exit()
{
    using Exit = bool (*)();

    // A module without ModuleExit is accepted; the function's result is ignored either way.
    if (const auto exitFunction = (Exit) library.getFunction ("ModuleExit"))
        exitFunction();
}

Steinberg::FIDString getNativeViewType()
{
    return Steinberg::kPlatformTypeX11EmbedWindowID;
}

//==============================================================================
class ViewFrame::PlatformParts final : public Linux::IRunLoop
{
public:
    ~PlatformParts()
    {
        // Removes every descriptor still registered, so JUCE's loop keeps no callback into a
        // handler once the frame is gone.
        for (const auto& registration : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (registration.first);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        // A null handler is refused, and so is a second handler for the same descriptor; the
        // existing one is never replaced.
        if (handler == nullptr || handlers.count (fd) != 0)
            return kInvalidArgument;

        handlers[fd] = handler;
        // The lambda holds the raw handler pointer and forwards the descriptor JUCE reports as
        // ready.
        juce::LinuxEventLoop::registerFdCallback (fd, [handler] (int ready) { handler->onFDIsSet (ready); });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        // One handler may own several descriptors, so the whole map is scanned; erase returns the
        // next iterator. An unknown handler still gets kResultTrue.
        for (auto registration = handlers.begin(); registration != handlers.end();)
        {
            if (registration->second == handler)
            {
                juce::LinuxEventLoop::unregisterFdCallback (registration->first);
                registration = handlers.erase (registration);
            }
            else
            {
                ++registration;
            }
        }

        return kResultTrue;
    }

    // The module serves its timers through its descriptors.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override  { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override                      { return kNotImplemented; }

    tresult PLUGIN_API queryInterface (const TUID queried, void** object) override
    {
        // Both interface IDs return this same object.
        const auto matches = FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid);
        *object = matches ? this : nullptr;
        return matches ? kResultOk : kNoInterface;
    }

    // The counts are fixed because ViewFrame's unique_ptr owns the object; release never deletes
    // it.
    uint32 PLUGIN_API addRef() override  { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::map<Linux::FileDescriptor, Linux::IEventHandler*> handlers;
};

ViewFrame::ViewFrame() : platformParts (std::make_unique<PlatformParts>()) {}
ViewFrame::~ViewFrame() = default;

tresult ViewFrame::queryPlatformInterface (const TUID queried, void** object)
{
    // Only IRunLoop is delegated; any other ID, FUnknown included, clears object and fails here.
    if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
        return platformParts->queryInterface (queried, object);

    *object = nullptr;
    return kNoInterface;
}
} // namespace rawhost
