#pragma once

#include "audio_engine/EngineSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace engine_test
{
inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

/** What the engine makes of a raw input sample before anything else. */
inline float conditioned (float value)
{
    if (! std::isfinite (value))
        return 0.0f;
    return juce::jlimit (-16.0f, 16.0f, value);
}

/** All four amounts at 0, mono lows and drive off, mix 1: the output is the input. */
inline EngineSettings neutralSettings()
{
    EngineSettings settings;
    settings.depth = settings.weight = settings.bite = settings.movement = 0.0f;
    settings.monoLows = false;
    settings.drive = false;
    settings.killTrench = false;
    settings.mix = 1.0f;
    settings.outputDb = 0.0f;
    return settings;
}

/** Like neutralSettings but with full depth, so output minus input is the sub layer alone. */
inline EngineSettings subOnlySettings (bool follow)
{
    auto settings = neutralSettings();
    settings.depth = 1.0f;
    settings.follow = follow;
    return settings;
}

using Signal = std::function<float (std::int64_t sampleIndex)>;

inline Signal sine (double frequency, double sampleRate, float amplitude = 0.8f)
{
    return [=] (std::int64_t n) {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / sampleRate);
    };
}

/** Deterministic white noise in [-amplitude, amplitude], addressed by sample index. */
inline Signal noise (std::uint64_t seed, float amplitude = 0.5f, float offset = 0.0f)
{
    return [=] (std::int64_t n) {
        auto z = (std::uint64_t) n * 0x9E3779B97F4A7C15ull + seed * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return offset + amplitude * (float) ((double) (z >> 40) / 8388608.0 - 1.0);
    };
}

/**
    Feeds one signal to both channels of a stereo buffer, block by block, and keeps
    channel 0's input and output. Works with BassEngine and the scalar model alike.
*/
template <typename Processor>
struct Recorder
{
    explicit Recorder (Processor& p) : processor (p) {}

    void run (const EngineSettings& settings, int numSamples, const Signal& signal, int blockSize = 512)
    {
        juce::ScopedNoDenormals noDenormals;

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (blockSize, numSamples - done);
            juce::AudioBuffer<float> buffer (2, n);

            for (int i = 0; i < n; ++i)
            {
                const float x = signal (position + i);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                input.push_back (x);
            }

            processor.process (buffer, settings);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            position += n;
            done += n;
        }
    }

    /** Output minus input from sample `from` on. */
    std::vector<float> difference (std::size_t from = 0) const
    {
        std::vector<float> result;
        for (auto i = from; i < output.size(); ++i)
            result.push_back (output[i] - input[i]);
        return result;
    }

    Processor& processor;
    std::int64_t position = 0;
    std::vector<float> input, output;
};

/** Index of the first sample whose bits differ, or -1 when both runs are identical. */
inline std::ptrdiff_t firstMismatch (const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]))
            return (std::ptrdiff_t) i;
    return a.size() == b.size() ? -1 : (std::ptrdiff_t) std::min (a.size(), b.size());
}

/** Mean frequency between the first and last upward zero crossing in [from, to), interpolated. */
inline double crossingFrequency (const std::vector<float>& x, double sampleRate, double fromSeconds, double toSeconds)
{
    const auto from = std::max<std::size_t> (1, (std::size_t) (fromSeconds * sampleRate));
    const auto to = std::min (x.size(), (std::size_t) (toSeconds * sampleRate));

    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (auto i = from; i < to; ++i)
    {
        if (x[i - 1] <= 0.0f && x[i] > 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }

    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}
} // namespace engine_test
