#pragma once

#include "support/BassTestSignal.h"

#include <vector>

/*  What the JACK client plays into the standalone program and what the level check renders
    through the processor directly: the bass test signal, then silence long enough for the
    added sub and harmonics to die away. Free of JUCE, like the client. */
namespace jacksession
{
constexpr int sampleRate = 48000;  // the private JACK server runs at this rate...
// ...with this period: 21 ms cycles, which a busy machine still meets without real-time
// scheduling; at 5 ms the dummy back end's deadlines slip as soon as other work runs.
constexpr int blockSize = 1024;
constexpr int numChannels = 2;
constexpr int numSignalFrames = 3 * sampleRate;
constexpr int numTailFrames = sampleRate / 2;
constexpr int numRecordedFrames = numSignalFrames + numTailFrames;

/** Interleaved stereo, numRecordedFrames long. */
inline std::vector<float> makeSignal()
{
    auto samples = makeBassTestSignal (numSignalFrames, numChannels, sampleRate);
    samples.resize ((size_t) (numRecordedFrames * numChannels), 0.0f);
    return samples;
}
} // namespace jacksession
