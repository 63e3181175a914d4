#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** The largest magnitude among the samples. */
inline float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;

    for (const auto sample : samples)
        peak = std::max (peak, std::abs (sample));

    return peak;
}

/** The highest peak a render at a rate no host should use may reach: 1 dB above the loudest
    peak of the same signal at ordinary rates. */
inline float loudestAllowedPeak (float loudestOrdinaryPeak)
{
    return loudestOrdinaryPeak * std::pow (10.0f, 1.0f / 20.0f);
}
