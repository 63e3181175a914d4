#pragma once

#include "EngineSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    The sample-by-sample low-frequency engine: band split, envelope, zero-crossing pitch
    tracking, sub oscillator, weight and bite harmonics, motion, mono lows, drive, mix,
    output trim and the 20 Hz high-pass.

    Every per-channel state holds four single-precision lanes, left and right in lanes 0
    and 1, so that both channels run as one SSE vector; lanes 2 and 3 carry no signal of
    their own. Nothing here allocates or locks.
*/
class BassEngine
{
public:
    BassEngine();

    /** Stores the sample rate, computes every coefficient and resets the signal state. */
    void prepare (double newSampleRate);

    /** Clears the signal state; the sample rate and coefficients stay. */
    void reset();

    /** Processes channels 0 and 1 in place (a mono buffer feeds both lanes from channel 0). */
    void process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings);

    /** Linear levels of the last block that had samples, for channel 0 or 1. */
    float getInputRms (int channel) const;
    float getOutputRms (int channel) const;
    float getInputPeak (int channel) const;
    float getOutputPeak (int channel) const;

private:
    struct HighPassStage
    {
        alignas (16) float s1[4] {};
        alignas (16) float s2[4] {};
    };

    enum LevelIndex { inputRmsIndex = 0, outputRmsIndex = 2, inputPeakIndex = 4, outputPeakIndex = 6 };

    void updateRateDependentCoefficients();
    float getLevel (LevelIndex first, int channel) const;

    double sampleRate = 44100.0;
    float lowCoeff = 0.0f;
    alignas (16) float lowState[4] {};
    float midCoeff = 0.0f;
    alignas (16) float midState[4] {};
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    HighPassStage highPassStages[2];
    alignas (16) float envelope[4] {};
    alignas (16) float rawPitch[4] { 55.0f, 55.0f, 55.0f, 55.0f };
    alignas (16) float smoothPitch[4] { 55.0f, 55.0f, 55.0f, 55.0f };
    alignas (16) float confidence[4] {};
    alignas (16) float prevLow[4] {};
    alignas (16) float subPhase[4] {};
    alignas (16) float lfoPhase[4] {};
    // Two idle lanes ride along so the crossing detector can run as one vector too.
    alignas (16) std::int32_t crossCount[4] {};
    bool hpActive = false;
    float levels[8] {};

    // Derived from the sample rate alone, so the per-block work needs no transcendentals.
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float confidenceDecay = 0.0f;
    float pitchSmoothing = 0.0f;
    float phaseStep = 0.0f;
    bool phaseStepsCanReachATurn = false;

    // The output trim's gain, recomputed only when the trim moves.
    float cachedOutputDb = 0.0f;
    float cachedOutputGain = 1.0f;
};
