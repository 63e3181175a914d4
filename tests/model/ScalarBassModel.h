#pragma once

#include "audio_engine/EngineSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    A plain scalar rendering of the bass engine: per sample, a loop over the left and
    right lanes with ordinary float arithmetic, in the same order of operations as the
    vector engine. The engine tests hold BassEngine to it bit for bit, and the
    benchmarks use it as the scalar baseline.

    The accessors below expose internal state after the last processed sample, lane 0
    being the left channel and lane 1 the right; lane indices are clamped to 0..1.
*/
class ScalarBassModel
{
public:
    static constexpr int numLanes = 2;

    ScalarBassModel() = default;

    /** Stores the rate (below 1 Hz or NaN counts as 1 Hz), computes the coefficients and resets. */
    void prepare (double newSampleRate);

    /** Clears the signal state; rate and coefficients stay. */
    void reset();

    /** Processes channels 0 and 1 in place; a mono buffer feeds both lanes from channel 0. */
    void process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings);

    /** Linear levels of the last block that had samples, for channel 0 or 1. */
    float getInputRms (int channel) const noexcept   { return levels[inputRmsIndex + laneOf (channel)]; }
    float getOutputRms (int channel) const noexcept  { return levels[outputRmsIndex + laneOf (channel)]; }
    float getInputPeak (int channel) const noexcept  { return levels[inputPeakIndex + laneOf (channel)]; }
    float getOutputPeak (int channel) const noexcept { return levels[outputPeakIndex + laneOf (channel)]; }

    double getSampleRate() const noexcept                   { return sampleRate; }
    /** Low band (90 Hz one-pole) output. */
    float getLowBand (int lane) const noexcept              { return lowState[laneOf (lane)]; }
    float getEnvelope (int lane) const noexcept             { return envelope[laneOf (lane)]; }
    /** Last valid zero-crossing frequency in Hz (55 after a reset). */
    float getRawPitch (int lane) const noexcept             { return rawPitch[laneOf (lane)]; }
    /** Smoothed tracker output in Hz, before the follow halving. */
    float getSmoothPitch (int lane) const noexcept          { return smoothPitch[laneOf (lane)]; }
    /** 1 right after a valid crossing, decaying with a 0.45 s time constant. */
    float getConfidence (int lane) const noexcept           { return confidence[laneOf (lane)]; }
    /** Samples since the last upward crossing of the low band. */
    std::int32_t getCrossCount (int lane) const noexcept    { return crossCount[laneOf (lane)]; }
    /** Sub oscillator frequency in Hz used for the last sample (folded into 28..55). */
    float getSubFrequency (int lane) const noexcept         { return subFrequency[laneOf (lane)]; }
    float getSubPhase (int lane) const noexcept             { return subPhase[laneOf (lane)]; }
    float getLfoPhase (int lane) const noexcept             { return lfoPhase[laneOf (lane)]; }
    /** True when the high-pass ran on the last sample. */
    bool isHighPassActive() const noexcept                  { return hpActive; }

private:
    struct HighPassStage
    {
        float s1[numLanes] {};
        float s2[numLanes] {};
    };

    enum LevelIndex { inputRmsIndex = 0, outputRmsIndex = 2, inputPeakIndex = 4, outputPeakIndex = 6 };

    static int laneOf (int channel) noexcept { return juce::jlimit (0, 1, channel); }

    void trackPitch (const float (&low)[numLanes], bool follow, float (&pitch)[numLanes]) noexcept;

    double sampleRate = 44100.0;
    float lowCoeff = 0.0f;
    float midCoeff = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // Rate-dependent values of the current block.
    float fs = 44100.0f;
    float confidenceDecay = 0.0f;
    float pitchSmoothing = 0.0f;

    float lowState[numLanes] {};
    float midState[numLanes] {};
    HighPassStage highPassStages[2];
    float envelope[numLanes] {};
    float rawPitch[numLanes] { 55.0f, 55.0f };
    float smoothPitch[numLanes] { 55.0f, 55.0f };
    float confidence[numLanes] {};
    float prevLow[numLanes] {};
    float subPhase[numLanes] {};
    float lfoPhase[numLanes] {};
    std::int32_t crossCount[numLanes] {};
    bool hpActive = false;
    float levels[8] {};

    // Not engine state: kept only so tests can read what the last sample used.
    float subFrequency[numLanes] { 55.0f, 55.0f };
};
