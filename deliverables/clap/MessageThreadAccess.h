#pragma once

#include <juce_events/juce_events.h>

namespace torvanel_clap
{
/** Runs the function where touching components is safe: directly on the message thread,
    otherwise with the message thread held off. */
template <typename Function>
void callWithMessageThreadAccess (Function&& function)
{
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
