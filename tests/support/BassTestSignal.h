#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

/** Interleaved bass sines that change pitch and level, low noise and one NaN: enough to move
    the pitch tracker, the envelopes and the non-finite guard. Free of JUCE, so a host test
    that loads a plug-in module carries only the module's copy of the framework. */
inline std::vector<float> makeBassTestSignal (int numFrames, int numChannels, double sampleRate)
{
    std::vector<float> samples ((size_t) (numFrames * numChannels));
    std::uint32_t noiseState = 0x1234567u;
    const auto twoPi = 2.0 * 3.14159265358979323846;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        const auto t = frame / sampleRate;
        const auto secondHalf = frame >= numFrames / 2;
        const auto level = (frame / 12000) % 3 == 2 ? 0.15 : 0.6;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto fundamental = (secondHalf ? 73.4 : 41.2) * (channel == 0 ? 1.0 : 1.5);
            noiseState = noiseState * 1664525u + 1013904223u;
            const auto noise = ((double) (noiseState >> 8) / 16777216.0 - 0.5) * 0.05;
            const auto value = level * std::sin (twoPi * fundamental * t)
                             + 0.2 * std::sin (twoPi * 2.0 * fundamental * t + 0.3 * channel)
                             + noise;
            samples[(size_t) (frame * numChannels + channel)] = (float) value;
        }
    }

    samples[(size_t) (30000 * numChannels)] = std::numeric_limits<float>::quiet_NaN();
    return samples;
}
