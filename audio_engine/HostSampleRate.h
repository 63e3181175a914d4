#pragma once

#include <cmath>

/** Whether a host's sample rate can start processing. A rate of zero, a negative one or one
    that is not finite is a host's mistake, not a setting: the plug-in modules refuse it
    instead of running the engine at the rate it would make of it. */
inline bool isUsableHostSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}
