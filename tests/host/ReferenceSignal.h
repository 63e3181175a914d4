#pragma once

#include "support/BassTestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

/*  The signal, parameter settings and block loop shared by the reference renderer (which
    drives the processor directly) and the host tests (which drive the loaded VST3 module),
    so that both render exactly the same thing.
*/
namespace hostrender
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numFrames = 3 * 48000 + 200; // ends on a partial block

struct ParameterSetting
{
    const char* id;
    float normalisedValue;
};

struct Scenario
{
    const char* name;
    int numChannels;
    std::vector<ParameterSetting> settings;
};

inline const std::vector<Scenario>& getScenarios()
{
    static const std::vector<Scenario> scenarios {
        { "StereoDefaults", 2, {} },
        { "StereoPushed", 2, { { "sub", 0.9f }, { "body", 0.6f }, { "bite", 0.7f }, { "movement", 0.8f },
                               { "follow", 0.0f }, { "drive", 1.0f }, { "killTrench", 1.0f },
                               { "mix", 0.75f }, { "output", 0.7f } } },
        { "MonoBlend", 1, { { "monoLows", 0.0f }, { "mix", 0.5f }, { "output", 0.4f } } },
    };
    return scenarios;
}

inline const Scenario* findScenario (const juce::String& name)
{
    for (const auto& scenario : getScenarios())
        if (name == scenario.name)
            return &scenario;

    return nullptr;
}

inline juce::AudioChannelSet getChannelSet (const Scenario& scenario)
{
    return scenario.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

/** Interleaved samples, numChannels per frame. */
using Samples = std::vector<float>;

inline Samples makeTestSignal (int numChannels)
{
    return makeBassTestSignal (numFrames, numChannels, sampleRate);
}

/** Runs the samples through an already prepared processor in blocks of blockSize. */
inline Samples renderInBlocks (juce::AudioProcessor& processor, const Samples& input, int numChannels)
{
    Samples output (input.size());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numFrames; start += blockSize)
    {
        const auto length = std::min (blockSize, numFrames - start);
        buffer.setSize (numChannels, length, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample (channel, i, input[(size_t) ((start + i) * numChannels + channel)]);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                output[(size_t) ((start + i) * numChannels + channel)] = buffer.getSample (channel, i);
    }

    return output;
}
} // namespace hostrender
