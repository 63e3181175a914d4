#pragma once

#include "support/BassTestSignal.h"

#include <string>
#include <vector>

/*  What the CLAP host test renders through the module and the reference renderer renders
    through the processor itself. Kept free of JUCE so that the host test process carries
    only the module's own copy of it.
*/
namespace clapscenario
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numFrames = 2 * 48000 + 300; // ends on a partial block

/** A parameter change in plain units, at a frame of the whole render. */
struct Change
{
    const char* id;
    double plainValue;
    int frame;
};

struct Scenario
{
    const char* name;
    int numChannels;
    std::vector<Change> settings; // applied through params.flush before activation
    std::vector<Change> automation; // sent as events inside the blocks
};

inline const std::vector<Scenario>& getScenarios()
{
    static const std::vector<Scenario> scenarios {
        { "StereoDefaults", 2, {}, {} },
        { "StereoPushed", 2,
          { { "sub", 0.9, 0 }, { "body", 0.6, 0 }, { "bite", 0.7, 0 }, { "movement", 0.8, 0 }, { "follow", 0.0, 0 },
            { "drive", 1.0, 0 }, { "killTrench", 1.0, 0 }, { "mix", 0.75, 0 }, { "output", 3.0, 0 } },
          {} },
        { "MonoBlend", 1, { { "monoLows", 0.0, 0 }, { "mix", 0.5, 0 }, { "output", -6.0, 0 } }, {} },
        // Several changes of one parameter inside a block, changes at the last frame of a
        // block, switches, and values outside the range that must be clamped.
        { "StereoAutomation", 2, { { "bite", 0.5, 0 } },
          { { "mix", 0.2, 5 * blockSize + 17 }, { "mix", 0.6, 5 * blockSize + 300 }, { "sub", 0.1, 5 * blockSize + 40 },
            { "drive", 1.0, 20 * blockSize }, { "output", -12.0, 31 * blockSize + blockSize - 1 },
            { "movement", 1.0, 45 * blockSize + 1 }, { "monoLows", 0.0, 60 * blockSize + 100 },
            { "output", 40.0, 90 * blockSize + 8 }, { "mix", -3.0, 120 * blockSize + 3 },
            { "drive", 0.0, 150 * blockSize + 511 }, { "killTrench", 1.0, 160 * blockSize } } },
    };
    return scenarios;
}

inline const Scenario* findScenario (const std::string& name)
{
    for (const auto& scenario : getScenarios())
        if (name == scenario.name)
            return &scenario;

    return nullptr;
}

/** Interleaved samples, numChannels per frame. */
using Samples = std::vector<float>;

inline Samples makeTestSignal (int numChannels)
{
    return makeBassTestSignal (numFrames, numChannels, sampleRate);
}
} // namespace clapscenario
