#include "BassEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <emmintrin.h>

#include <cmath>
#include <limits>

namespace
{
using Lanes = __m128;
using IntLanes = __m128i;

constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

inline Lanes splat (float value) noexcept           { return _mm_set1_ps (value); }
inline Lanes load (const float* source) noexcept    { return _mm_load_ps (source); }
inline void store (float* dest, Lanes value) noexcept { _mm_store_ps (dest, value); }

inline Lanes select (Lanes mask, Lanes ifTrue, Lanes ifFalse) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

inline Lanes absolute (Lanes value) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), value);
}

inline Lanes clampLanes (Lanes value, float lowest, float highest) noexcept
{
    return _mm_min_ps (_mm_max_ps (value, splat (lowest)), splat (highest));
}

/** Non-finite values become 0, everything else is limited to +-16. */
inline Lanes sanitise (Lanes value) noexcept
{
    const auto finite = _mm_cmplt_ps (absolute (value), splat (std::numeric_limits<float>::infinity()));
    return clampLanes (_mm_and_ps (finite, value), -16.0f, 16.0f);
}

/** Parabolic sine for a phase in [0, 2pi), with one refinement step. */
inline Lanes fastSin (Lanes phase) noexcept
{
    const auto q = select (_mm_cmpge_ps (phase, splat (pi)), _mm_sub_ps (phase, splat (twoPi)), phase);
    const auto s = _mm_sub_ps (_mm_mul_ps (splat (1.2732395f), q),
                               _mm_mul_ps (_mm_mul_ps (splat (0.40528473f), q), absolute (q)));
    return _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (absolute (s), s), s), splat (0.225f)), s);
}

/** juce::dsp::FastMathApproximations::tanh, term for term, on four lanes. */
inline Lanes fastTanh (Lanes x) noexcept
{
    const auto x2 = _mm_mul_ps (x, x);
    const auto numerator = _mm_mul_ps (x, _mm_add_ps (splat (135135.0f),
                                       _mm_mul_ps (x2, _mm_add_ps (splat (17325.0f),
                                       _mm_mul_ps (x2, _mm_add_ps (splat (378.0f), x2))))));
    const auto denominator = _mm_add_ps (splat (135135.0f),
                             _mm_mul_ps (x2, _mm_add_ps (splat (62370.0f),
                             _mm_mul_ps (x2, _mm_add_ps (splat (3150.0f), _mm_mul_ps (splat (28.0f), x2))))));
    return _mm_div_ps (numerator, denominator);
}

inline Lanes wrapPhase (Lanes phase) noexcept
{
    return select (_mm_cmpge_ps (phase, splat (twoPi)), _mm_sub_ps (phase, splat (twoPi)), phase);
}

inline Lanes maskFor (bool condition) noexcept
{
    return _mm_castsi128_ps (_mm_set1_epi32 (condition ? -1 : 0));
}

/** One transposed direct form II section, both channels at once. */
inline Lanes runHighPassSection (Lanes u, Lanes& s1, Lanes& s2,
                                 Lanes b0, Lanes b1, Lanes b2, Lanes a1, Lanes a2) noexcept
{
    const auto v = _mm_add_ps (_mm_mul_ps (b0, u), s1);
    s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, u), _mm_mul_ps (a1, v)), s2);
    s2 = _mm_sub_ps (_mm_mul_ps (b2, u), _mm_mul_ps (a2, v));
    return v;
}
} // namespace

BassEngine::BassEngine()
{
    updateRateDependentCoefficients();
}

void BassEngine::prepare (double newSampleRate)
{
    // Written so that a NaN rate also ends up at 1 Hz.
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    const auto fs = (float) sampleRate;

    lowCoeff = std::exp (-565.4867f / fs);
    midCoeff = std::exp (-1633.6282f / fs);

    // Audio EQ Cookbook high-pass, 20 Hz, Q = 1/sqrt(2).
    const auto w = 125.66371f / fs;
    const auto c = std::cos (w);
    const auto alpha = (std::sin (w) * 1.4142135f) * 0.5f;
    const auto a0 = alpha + 1.0f;
    b0 = ((c + 1.0f) * 0.5f) / a0;
    b1 = -(c + 1.0f) / a0;
    b2 = b0;
    a1 = (c * -2.0f) / a0;
    a2 = (1.0f - alpha) / a0;

    updateRateDependentCoefficients();

    for (auto& stage : highPassStages)
        stage = {};

    reset();
}

void BassEngine::updateRateDependentCoefficients()
{
    const auto fs = (float) sampleRate;
    attackCoeff = std::exp (-1.0f / (fs * 0.008f));
    releaseCoeff = std::exp (-1.0f / (fs * 0.18f));
    confidenceDecay = std::exp (-1.0f / (fs * 0.45f));
    pitchSmoothing = 1.0f - std::exp (-1.0f / (fs * 0.035f));
    phaseStep = twoPi / fs;
}

void BassEngine::reset()
{
    for (int lane = 0; lane < 4; ++lane)
    {
        lowState[lane] = midState[lane] = envelope[lane] = confidence[lane] = 0.0f;
        prevLow[lane] = subPhase[lane] = lfoPhase[lane] = 0.0f;
        rawPitch[lane] = smoothPitch[lane] = 55.0f;
        crossCount[lane] = 0;
    }

    for (auto& stage : highPassStages)
        stage = {};

    hpActive = false;

    for (auto& level : levels)
        level = 0.0f;
}

float BassEngine::getLevel (LevelIndex first, int channel) const
{
    return levels[first + juce::jlimit (0, 1, channel)];
}

float BassEngine::getInputRms (int channel) const   { return getLevel (inputRmsIndex, channel); }
float BassEngine::getOutputRms (int channel) const  { return getLevel (outputRmsIndex, channel); }
float BassEngine::getInputPeak (int channel) const  { return getLevel (inputPeakIndex, channel); }
float BassEngine::getOutputPeak (int channel) const { return getLevel (outputPeakIndex, channel); }

void BassEngine::process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings)
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    const auto fs = (float) sampleRate;
    const auto depth    = juce::jlimit (0.0f, 1.0f, settings.depth);
    const auto weight   = juce::jlimit (0.0f, 1.0f, settings.weight);
    const auto bite     = juce::jlimit (0.0f, 1.0f, settings.bite);
    const auto movement = juce::jlimit (0.0f, 1.0f, settings.movement);
    const auto mix      = juce::jlimit (0.0f, 1.0f, settings.mix);

    if (settings.outputDb != cachedOutputDb)
    {
        cachedOutputDb = settings.outputDb;
        cachedOutputGain = juce::Decibels::decibelsToGain (settings.outputDb);
    }

    const auto outGain      = splat (cachedOutputGain);
    const auto attack       = splat (attackCoeff);
    const auto release      = splat (releaseCoeff);
    const auto subLevel     = splat ((depth * 0.33f + 0.13f) * depth);
    const auto weightLinear = splat (weight * 0.26f);
    const auto weightBase   = splat (weight * 0.34f);
    const auto weightDrive  = splat (weight * 9.0f + 1.0f);
    const auto biteAmount   = splat (bite * 0.3f);
    const auto biteDrive    = splat (bite * 13.0f + 1.0f);
    const auto finalDrive   = splat ((bite + weight) * 0.7f + 1.0f);
    const auto vibratoDepth = splat (movement * 0.075f);
    const auto movementLanes = splat (movement);
    const auto mixLanes     = splat (mix);
    const auto step         = splat (phaseStep);
    const auto fsLanes      = splat (fs);
    const auto lowKeep      = splat (lowCoeff);
    const auto lowTake      = splat (1.0f - lowCoeff);
    const auto midKeep      = splat (midCoeff);
    const auto midTake      = splat (1.0f - midCoeff);
    const auto decay        = splat (confidenceDecay);
    const auto smoothing    = splat (pitchSmoothing);
    const auto hb0 = splat (b0), hb1 = splat (b1), hb2 = splat (b2), ha1 = splat (a1), ha2 = splat (a2);

    const auto follow = maskFor (settings.follow);
    const auto pitchScale = splat (settings.follow ? 0.5f : 1.0f);
    const auto zero = _mm_setzero_ps();
    const auto one = splat (1.0f);
    const auto saturatedCount = _mm_set1_epi32 (std::numeric_limits<std::int32_t>::max());
    const auto allBits = _mm_set1_epi32 (-1);
    const bool monoLows = settings.monoLows;
    const bool drive = settings.drive;
    const bool killTrench = settings.killTrench;

    auto* left = buffer.getWritePointer (0);
    // With one channel the right lane reads channel 0 too; its result is stored first,
    // so the left lane's store to the same sample wins.
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    auto low = load (lowState), mid = load (midState), env = load (envelope);
    auto raw = load (rawPitch), smooth = load (smoothPitch), conf = load (confidence);
    auto previousLow = load (prevLow), sub = load (subPhase), lfoPh = load (lfoPhase);
    auto count = _mm_load_si128 (reinterpret_cast<const IntLanes*> (crossCount));
    auto s1a = load (highPassStages[0].s1), s2a = load (highPassStages[0].s2);
    auto s1b = load (highPassStages[1].s1), s2b = load (highPassStages[1].s2);

    if (killTrench && ! hpActive)
        s1a = s2a = s1b = s2b = zero;

    auto inputSumSquares = zero, outputSumSquares = zero, inputPeak = zero, outputPeak = zero;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = sanitise (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)));

        low = _mm_add_ps (_mm_mul_ps (lowKeep, low), _mm_mul_ps (input, lowTake));
        mid = _mm_add_ps (_mm_mul_ps (midKeep, mid), _mm_mul_ps (input, midTake));

        const auto absLow = absolute (low);
        const auto envelopeCoeff = select (_mm_cmple_ps (env, absLow), attack, release);
        env = _mm_add_ps (_mm_mul_ps (envelopeCoeff, _mm_sub_ps (env, absLow)), absLow);

        // Pitch tracker: an upward zero crossing measures the period since the last one.
        count = _mm_sub_epi32 (count, _mm_xor_si128 (_mm_cmpeq_epi32 (count, saturatedCount), allBits));
        const auto upward = _mm_and_ps (_mm_cmple_ps (previousLow, zero), _mm_cmpgt_ps (low, zero));
        const auto frequency = _mm_div_ps (fsLanes, _mm_max_ps (_mm_cvtepi32_ps (count), one));
        const auto valid = _mm_and_ps (upward, _mm_and_ps (_mm_cmpge_ps (frequency, splat (25.0f)),
                                                           _mm_cmple_ps (frequency, splat (220.0f))));
        raw = select (valid, frequency, raw);
        count = _mm_andnot_si128 (_mm_castps_si128 (upward), count);
        previousLow = low;
        conf = select (valid, one, _mm_mul_ps (conf, decay));
        const auto tracked = _mm_and_ps (follow, _mm_cmpge_ps (conf, splat (0.03f)));
        const auto target = select (tracked, raw, splat (55.0f));
        smooth = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (target, smooth), smoothing), smooth);
        const auto pitch = _mm_mul_ps (smooth, pitchScale);

        const auto amount = _mm_min_ps (_mm_max_ps (_mm_mul_ps (splat (4.0f), env), zero), one);

        lfoPh = wrapPhase (_mm_add_ps (lfoPh, _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (splat (3.25f), amount),
                                                                                              splat (1.25f)),
                                                                                   movementLanes),
                                                                        splat (0.35f)),
                                                             step)));
        const auto lfo = fastSin (lfoPh);

        const auto halveFrom = splat (55.01f);
        const auto half = splat (0.5f);
        auto subFrequency = select (_mm_cmpge_ps (pitch, halveFrom), _mm_mul_ps (pitch, half), pitch);
        subFrequency = select (_mm_cmpge_ps (subFrequency, halveFrom), _mm_mul_ps (subFrequency, half), subFrequency);
        subFrequency = clampLanes (subFrequency, 28.0f, 55.0f);
        sub = wrapPhase (_mm_add_ps (sub, _mm_mul_ps (_mm_mul_ps (subFrequency, step),
                                                      _mm_add_ps (_mm_mul_ps (vibratoDepth, lfo), one))));
        const auto subOut = _mm_mul_ps (_mm_mul_ps (fastSin (sub), amount), subLevel);

        const auto weightHarmonics = _mm_mul_ps (_mm_sub_ps (fastTanh (clampLanes (_mm_mul_ps (weightDrive, mid), -5.0f, 5.0f)), mid),
                                                 _mm_add_ps (_mm_mul_ps (weightLinear, amount), weightBase));

        const auto band = _mm_add_ps (_mm_mul_ps (mid, splat (0.22f)), _mm_sub_ps (mid, low));
        const auto biteHarmonics = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (fastTanh (clampLanes (_mm_mul_ps (band, biteDrive), -5.0f, 5.0f)), band),
                                                           biteAmount),
                                               _mm_add_ps (one, amount));

        const auto motion = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (amount, splat (0.45f)), splat (0.2f)),
                                                                _mm_mul_ps (splat (0.24f), lfo)),
                                                    movementLanes),
                                        one);

        auto dry = input;

        if (monoLows)
        {
            const auto monoLow = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (low, low, _MM_SHUFFLE (2, 3, 0, 1)), low), half);
            dry = _mm_add_ps (_mm_sub_ps (monoLow, low), input);
        }

        auto wet = _mm_add_ps (_mm_mul_ps (_mm_add_ps (biteHarmonics, weightHarmonics), motion), _mm_add_ps (dry, subOut));

        if (drive)
            wet = fastTanh (clampLanes (_mm_mul_ps (wet, finalDrive), -5.0f, 5.0f));

        auto output = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (wet, input), mixLanes), input), outGain);

        if (killTrench)
        {
            output = runHighPassSection (output, s1a, s2a, hb0, hb1, hb2, ha1, ha2);
            output = runHighPassSection (output, s1b, s2b, hb0, hb1, hb2, ha1, ha2);
        }

        output = sanitise (output);
        _mm_store_ss (right + i, _mm_shuffle_ps (output, output, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (left + i, output);

        inputSumSquares = _mm_add_ps (inputSumSquares, _mm_mul_ps (input, input));
        outputSumSquares = _mm_add_ps (outputSumSquares, _mm_mul_ps (output, output));
        inputPeak = _mm_max_ps (inputPeak, absolute (input));
        outputPeak = _mm_max_ps (outputPeak, absolute (output));
    }

    hpActive = killTrench;

    store (lowState, low);
    store (midState, mid);
    store (envelope, env);
    store (rawPitch, raw);
    store (smoothPitch, smooth);
    store (confidence, conf);
    store (prevLow, previousLow);
    store (subPhase, sub);
    store (lfoPhase, lfoPh);
    _mm_store_si128 (reinterpret_cast<IntLanes*> (crossCount), count);
    store (highPassStages[0].s1, s1a);
    store (highPassStages[0].s2, s2a);
    store (highPassStages[1].s1, s1b);
    store (highPassStages[1].s2, s2b);

    const auto reciprocal = splat (1.0f / (float) numSamples);
    alignas (16) float inputRms[4], outputRms[4], inputPeaks[4], outputPeaks[4];
    store (inputRms, _mm_sqrt_ps (_mm_mul_ps (inputSumSquares, reciprocal)));
    store (outputRms, _mm_sqrt_ps (_mm_mul_ps (outputSumSquares, reciprocal)));
    store (inputPeaks, inputPeak);
    store (outputPeaks, outputPeak);

    for (int lane = 0; lane < 2; ++lane)
    {
        levels[inputRmsIndex + lane] = inputRms[lane];
        levels[outputRmsIndex + lane] = outputRms[lane];
        levels[inputPeakIndex + lane] = inputPeaks[lane];
        levels[outputPeakIndex + lane] = outputPeaks[lane];
    }
}
