#pragma once

#include <juce_events/juce_events.h>

namespace torvanel_clap
{
namespace detail
{
inline thread_local int callsWithMessageThreadAccess = 0;
} // namespace detail

/** Marks a call of ours that runs with the message thread's access, for as long as it lasts. */
class ScopedMessageThreadCall final
{
public:
    ScopedMessageThreadCall() noexcept { ++detail::callsWithMessageThreadAccess; }
    ~ScopedMessageThreadCall() { --detail::callsWithMessageThreadAccess; }

    ScopedMessageThreadCall (const ScopedMessageThreadCall&) = delete;
    ScopedMessageThreadCall& operator= (const ScopedMessageThreadCall&) = delete;
};

/** Whether this thread is inside such a call: either it holds the message thread's lock, so
    the message thread is parked until it lets go, or it is the message thread in the middle
    of JUCE's work. */
inline bool isInsideMessageThreadCall() noexcept
{
    return detail::callsWithMessageThreadAccess > 0;
}

/** Runs the function where touching components is safe: directly on the message thread,
    otherwise with the message thread held off. */
template <typename Function>
void callWithMessageThreadAccess (Function&& function)
{
    const ScopedMessageThreadCall call;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        function();
    }
    else
    {
        const juce::MessageManagerLock lock;
        function();
    }
}
} // namespace torvanel_clap
