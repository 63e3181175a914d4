#include "BassEngine.h"

#include <emmintrin.h>

#include <cmath>
#include <limits>

/*  Lane layout. Both channels run side by side in lanes 0 (left) and 1 (right). Where two
    independent computations of the same shape exist, the otherwise idle lanes 2 and 3 carry
    the second one: the low and low-mid band filters share one vector, and so do the weight
    and bite saturators, and the input and output statistics. Every lane still performs
    exactly the operations of its own formula in their order, so the results are those of
    a plain per-channel implementation, bit for bit.
*/

namespace
{
using Lanes = __m128;
using IntLanes = __m128i;

constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
constexpr float inverseTwoPi = 0.15915494f;

float numberOr (float value, float fallback) noexcept { return std::isnan (value) ? fallback : value; }

inline Lanes splat (float value) noexcept                  { return _mm_set1_ps (value); }
inline Lanes pairOf (float lower, float upper) noexcept    { return _mm_setr_ps (lower, lower, upper, upper); }
inline Lanes lowerHalves (Lanes a, Lanes b) noexcept       { return _mm_movelh_ps (a, b); }  // a0 a1 b0 b1
inline Lanes upperHalf (Lanes a) noexcept                  { return _mm_movehl_ps (a, a); }  // a2 a3 a2 a3
inline Lanes add (Lanes a, Lanes b) noexcept               { return _mm_add_ps (a, b); }
inline Lanes sub (Lanes a, Lanes b) noexcept               { return _mm_sub_ps (a, b); }
inline Lanes mul (Lanes a, Lanes b) noexcept               { return _mm_mul_ps (a, b); }

inline Lanes select (Lanes mask, Lanes ifTrue, Lanes ifFalse) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

inline Lanes absolute (Lanes value) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), value);
}

inline Lanes clampLanes (Lanes value, Lanes lowest, Lanes highest) noexcept
{
    return _mm_min_ps (_mm_max_ps (value, lowest), highest);
}

/** Non-finite values become 0, everything else is limited to +-16. */
inline Lanes sanitise (Lanes value) noexcept
{
    const auto finite = _mm_cmplt_ps (absolute (value), splat (std::numeric_limits<float>::infinity()));
    return clampLanes (_mm_and_ps (finite, value), splat (-16.0f), splat (16.0f));
}

/** Subtracts 2 pi where the mask is set; subtracting 0 elsewhere leaves the value as it is. */
inline Lanes subtractTwoPiWhere (Lanes mask, Lanes value) noexcept
{
    return sub (value, _mm_and_ps (mask, splat (twoPi)));
}

/** Brings a phase of a turn or more into [0, 2pi): whole turns off, then any rounding at
    either end of the period put right. */
inline Lanes reduceToOneTurn (Lanes phase) noexcept
{
    const auto turns = _mm_cvtepi32_ps (_mm_cvttps_epi32 (mul (phase, splat (inverseTwoPi))));
    auto reduced = sub (phase, mul (turns, splat (twoPi)));
    reduced = add (reduced, _mm_and_ps (_mm_cmplt_ps (reduced, _mm_setzero_ps()), splat (twoPi)));
    return subtractTwoPiWhere (_mm_cmpge_ps (reduced, splat (twoPi)), reduced);
}

/** Keeps an advanced phase within one period. Above 64 Hz no step reaches a turn and one
    subtraction is always enough; below it a step can span several turns. */
template <bool stepsCanReachATurn>
inline Lanes wrapPhase (Lanes phase) noexcept
{
    phase = subtractTwoPiWhere (_mm_cmpge_ps (phase, splat (twoPi)), phase);

    if constexpr (stepsCanReachATurn)
        phase = select (_mm_cmpge_ps (phase, splat (twoPi)), reduceToOneTurn (phase), phase);

    return phase;
}

/** Parabolic sine for a phase in [0, 2pi), with one refinement step. */
inline Lanes fastSin (Lanes phase) noexcept
{
    const auto q = subtractTwoPiWhere (_mm_cmpge_ps (phase, splat (pi)), phase);
    const auto s = sub (mul (splat (1.2732395f), q), mul (mul (splat (0.40528473f), q), absolute (q)));
    return add (mul (sub (mul (absolute (s), s), s), splat (0.225f)), s);
}

/** juce::dsp::FastMathApproximations::tanh, term for term. */
inline Lanes fastTanh (Lanes x) noexcept
{
    const auto x2 = mul (x, x);
    const auto numerator = mul (x, add (splat (135135.0f), mul (x2, add (splat (17325.0f), mul (x2, add (splat (378.0f), x2))))));
    const auto denominator = add (splat (135135.0f), mul (x2, add (splat (62370.0f), mul (x2, add (splat (3150.0f), mul (splat (28.0f), x2))))));
    return _mm_div_ps (numerator, denominator);
}

/** Multiplies by 0.5 where the mask is set and by 1 (exactly neutral) elsewhere. */
inline Lanes halveWhere (Lanes mask, Lanes value) noexcept
{
    const auto one = splat (1.0f), half = splat (0.5f);
    return mul (value, _mm_xor_ps (one, _mm_and_ps (mask, _mm_xor_ps (half, one))));
}

/** Everything the per-sample step needs that stays fixed for a block. */
struct BlockConstants
{
    Lanes outGain, attack, release, subLevel, weightLinear, weightBase, saturatorDrive, biteAmount,
          finalDrive, vibratoDepth, movement, mix, phaseStep, sampleRate, bandKeep, bandTake,
          confidenceDecay, pitchSmoothing, pitchScale, follow, b0, b1, b2, a1, a2;
};

/** The engine's running state while a block is processed, held in registers. */
struct RunningState
{
    Lanes bands;        // low left, low right, low-mid left, low-mid right
    Lanes envelope, rawPitch, smoothPitch, confidence, prevLow, subPhase, lfoPhase;
    IntLanes crossCount;
    Lanes stage1s1, stage1s2, stage2s1, stage2s2;
    Lanes sumSquares;   // input left, right, output left, right
    Lanes peaks;        // same layout
};

/** One transposed direct form II section. */
inline Lanes runHighPassSection (Lanes u, Lanes& s1, Lanes& s2, const BlockConstants& k) noexcept
{
    const auto v = add (mul (k.b0, u), s1);
    s1 = add (sub (mul (k.b1, u), mul (k.a1, v)), s2);
    s2 = sub (mul (k.b2, u), mul (k.a2, v));
    return v;
}

/** One sample of both channels. The input holds left, right, left, right; the returned
    output holds the written left and right values in lanes 0 and 1. */
template <bool monoLows, bool drive, bool killTrench, bool stepsCanReachATurn>
forcedinline Lanes processSample (RunningState& st, const BlockConstants& k, Lanes rawInput) noexcept
{
    const auto zero = _mm_setzero_ps();
    const auto one = splat (1.0f);
    const auto input = sanitise (rawInput);

    // Low band in lanes 0 and 1, low-mid band in lanes 2 and 3.
    st.bands = add (mul (k.bandKeep, st.bands), mul (input, k.bandTake));
    const auto low = st.bands;
    const auto mid = upperHalf (st.bands);

    const auto absLow = absolute (low);
    const auto envelopeCoeff = select (_mm_cmple_ps (st.envelope, absLow), k.attack, k.release);
    st.envelope = add (mul (envelopeCoeff, sub (st.envelope, absLow)), absLow);

    // Pitch tracker: an upward zero crossing measures the period since the last one.
    st.crossCount = _mm_sub_epi32 (st.crossCount, _mm_set1_epi32 (-1));
    const auto upward = _mm_and_ps (_mm_cmple_ps (st.prevLow, zero), _mm_cmpgt_ps (low, zero));
    const auto frequency = _mm_div_ps (k.sampleRate, _mm_max_ps (_mm_cvtepi32_ps (st.crossCount), one));
    const auto valid = _mm_and_ps (upward, _mm_and_ps (_mm_cmpge_ps (frequency, splat (25.0f)),
                                                       _mm_cmple_ps (frequency, splat (220.0f))));
    st.rawPitch = select (valid, frequency, st.rawPitch);
    st.crossCount = _mm_andnot_si128 (_mm_castps_si128 (upward), st.crossCount);
    st.prevLow = low;
    st.confidence = select (valid, one, mul (st.confidence, k.confidenceDecay));
    const auto tracked = _mm_and_ps (k.follow, _mm_cmpge_ps (st.confidence, splat (0.03f)));
    const auto target = select (tracked, st.rawPitch, splat (55.0f));
    st.smoothPitch = add (mul (sub (target, st.smoothPitch), k.pitchSmoothing), st.smoothPitch);
    const auto pitch = mul (st.smoothPitch, k.pitchScale);

    const auto amount = _mm_min_ps (_mm_max_ps (mul (splat (4.0f), st.envelope), zero), one);

    st.lfoPhase = wrapPhase<stepsCanReachATurn> (add (st.lfoPhase, mul (add (mul (add (mul (splat (3.25f), amount), splat (1.25f)), k.movement),
                                                                            splat (0.35f)),
                                                                        k.phaseStep)));
    const auto lfo = fastSin (st.lfoPhase);

    const auto halveFrom = splat (55.01f);
    auto subFrequency = halveWhere (_mm_cmpge_ps (pitch, halveFrom), pitch);
    subFrequency = halveWhere (_mm_cmpge_ps (subFrequency, halveFrom), subFrequency);
    subFrequency = clampLanes (subFrequency, splat (28.0f), splat (55.0f));
    st.subPhase = wrapPhase<stepsCanReachATurn> (add (st.subPhase, mul (mul (subFrequency, k.phaseStep), add (mul (k.vibratoDepth, lfo), one))));
    const auto subOut = mul (mul (fastSin (st.subPhase), amount), k.subLevel);

    // Weight saturates the low-mid band (lanes 0, 1), bite the upper-bass band (lanes 2, 3).
    const auto band = add (mul (mid, splat (0.22f)), sub (mid, low));
    const auto saturatorInput = lowerHalves (mid, band);
    const auto saturated = fastTanh (clampLanes (mul (saturatorInput, k.saturatorDrive), splat (-5.0f), splat (5.0f)));
    const auto firstGain = lowerHalves (add (mul (k.weightLinear, amount), k.weightBase), k.biteAmount);
    const auto secondGain = lowerHalves (one, add (one, amount));
    const auto harmonics = mul (mul (sub (saturated, saturatorInput), firstGain), secondGain);
    const auto weightPlusBite = add (upperHalf (harmonics), harmonics);

    const auto motion = add (mul (add (mul (sub (amount, splat (0.45f)), splat (0.2f)), mul (splat (0.24f), lfo)), k.movement), one);

    auto dry = input;

    if constexpr (monoLows)
    {
        const auto monoLow = mul (add (_mm_shuffle_ps (low, low, _MM_SHUFFLE (2, 3, 0, 1)), low), splat (0.5f));
        dry = add (sub (monoLow, low), input);
    }

    auto wet = add (mul (weightPlusBite, motion), add (dry, subOut));

    if constexpr (drive)
        wet = fastTanh (clampLanes (mul (wet, k.finalDrive), splat (-5.0f), splat (5.0f)));

    auto output = mul (add (mul (sub (wet, input), k.mix), input), k.outGain);

    if constexpr (killTrench)
    {
        output = runHighPassSection (output, st.stage1s1, st.stage1s2, k);
        output = runHighPassSection (output, st.stage2s1, st.stage2s2, k);
    }

    output = sanitise (output);

    const auto inputAndOutput = lowerHalves (input, output);
    st.sumSquares = add (st.sumSquares, mul (inputAndOutput, inputAndOutput));
    st.peaks = _mm_max_ps (st.peaks, absolute (inputAndOutput));
    return output;
}

/** Runs a block; with one channel, right aliases left and the left lane's store wins. */
template <bool monoLows, bool drive, bool killTrench, bool stepsCanReachATurn>
void processSamples (RunningState& state, const BlockConstants& constants, float* left, float* right, int numSamples) noexcept
{
    // Local copies: the sample stores could alias anything reached through a reference,
    // which would force the state through memory on every sample.
    auto st = state;
    const auto k = constants;
    int i = 0;

    // Four samples at a time: whole-vector loads and stores, transposed in registers.
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        const auto first = _mm_unpacklo_ps (l, r), second = _mm_unpackhi_ps (l, r);   // L0 R0 L1 R1, L2 R2 L3 R3

        const auto o0 = processSample<monoLows, drive, killTrench, stepsCanReachATurn> (st, k, _mm_movelh_ps (first, first));
        const auto o1 = processSample<monoLows, drive, killTrench, stepsCanReachATurn> (st, k, _mm_movehl_ps (first, first));
        const auto o2 = processSample<monoLows, drive, killTrench, stepsCanReachATurn> (st, k, _mm_movelh_ps (second, second));
        const auto o3 = processSample<monoLows, drive, killTrench, stepsCanReachATurn> (st, k, _mm_movehl_ps (second, second));

        const auto lefts01Rights01 = _mm_unpacklo_ps (o0, o1), lefts23Rights23 = _mm_unpacklo_ps (o2, o3);
        _mm_storeu_ps (right + i, _mm_movehl_ps (lefts23Rights23, lefts01Rights01));
        _mm_storeu_ps (left + i, _mm_movelh_ps (lefts01Rights01, lefts23Rights23));
    }

    for (; i < numSamples; ++i)
    {
        const auto pair = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
        const auto output = processSample<monoLows, drive, killTrench, stepsCanReachATurn> (st, k, _mm_movelh_ps (pair, pair));
        _mm_store_ss (right + i, _mm_shuffle_ps (output, output, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (left + i, output);
    }

    state = st;
}

using BlockFunction = void (*) (RunningState&, const BlockConstants&, float*, float*, int);

template <int switches>
constexpr BlockFunction blockFunctionFor()
{
    return processSamples<(switches & 1) != 0, (switches & 2) != 0, (switches & 4) != 0, (switches & 8) != 0>;
}

constexpr BlockFunction blockFunctions[] {
    blockFunctionFor<0>(),  blockFunctionFor<1>(),  blockFunctionFor<2>(),  blockFunctionFor<3>(),
    blockFunctionFor<4>(),  blockFunctionFor<5>(),  blockFunctionFor<6>(),  blockFunctionFor<7>(),
    blockFunctionFor<8>(),  blockFunctionFor<9>(),  blockFunctionFor<10>(), blockFunctionFor<11>(),
    blockFunctionFor<12>(), blockFunctionFor<13>(), blockFunctionFor<14>(), blockFunctionFor<15>(),
};

/** The stability triangle of a second-order section, in double precision so that 1 + a2 is exact. */
bool isStableSection (float a1, float a2) noexcept
{
    return std::abs ((double) a2) < 1.0 && std::abs ((double) a1) < 1.0 + (double) a2;
}

inline Lanes loadPair (const float* values) noexcept
{
    return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (values)));
}

inline void storePair (float* values, Lanes lanes) noexcept
{
    _mm_storel_pi (reinterpret_cast<__m64*> (values), lanes);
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

    // Single precision holds this section only between two limits. At 40 Hz and below the
    // corner is at or above Nyquist and the formula aliases: the whole band lies below 20 Hz, so
    // nothing passes. Above a few hundred kHz the margin of stability (1 + a1 + a2, about w^2)
    // nears a2's rounding step: where rounding leaves the section unstable, a2 is rounded up
    // instead; where that fails, or the margin is over four times the exact one (a resonance,
    // Q above about 1.4), 20 Hz is out of reach and everything passes, as it tends to as the
    // rate grows.
    if (w >= pi)
    {
        b0 = b1 = b2 = a1 = a2 = 0.0f;
    }
    else
    {
        while (! isStableSection (a1, a2) && a2 < 1.0f)
            a2 = std::nextafter (a2, 2.0f);

        const auto halfSine = std::sin ((double) w * 0.5);
        const auto exactMargin = 4.0 * halfSine * halfSine / (1.0 + std::sin ((double) w) * std::sqrt (0.5));

        if (! isStableSection (a1, a2) || 1.0 + (double) a1 + (double) a2 > 4.0 * exactMargin)
        {
            b0 = 1.0f;
            b1 = b2 = a1 = a2 = 0.0f;
        }
    }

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

    // The fastest oscillator is the sub at 55 Hz with 7.5 % vibrato, under 60 Hz: from 64 Hz
    // up no phase step comes near a turn.
    phaseStepsCanReachATurn = fs < 64.0f;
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

    // jlimit lets NaN through, and one NaN would stay in the oscillator phases and filter
    // states for good: it gives way to the parameter's default for the block. So does an output
    // level of +inf dB, whose gain is infinite; -inf dB silences as any level below -100 dB does.
    constexpr EngineSettings defaults;
    const auto depth    = juce::jlimit (0.0f, 1.0f, numberOr (settings.depth, defaults.depth));
    const auto weight   = juce::jlimit (0.0f, 1.0f, numberOr (settings.weight, defaults.weight));
    const auto bite     = juce::jlimit (0.0f, 1.0f, numberOr (settings.bite, defaults.bite));
    const auto movement = juce::jlimit (0.0f, 1.0f, numberOr (settings.movement, defaults.movement));
    const auto mix      = juce::jlimit (0.0f, 1.0f, numberOr (settings.mix, defaults.mix));
    const auto outputDb = settings.outputDb < std::numeric_limits<float>::infinity() ? settings.outputDb : defaults.outputDb;

    if (outputDb != cachedOutputDb)
    {
        cachedOutputDb = outputDb;
        cachedOutputGain = juce::Decibels::decibelsToGain (outputDb);
    }

    BlockConstants k;
    k.outGain         = splat (cachedOutputGain);
    k.attack          = splat (attackCoeff);
    k.release         = splat (releaseCoeff);
    k.subLevel        = splat ((depth * 0.33f + 0.13f) * depth);
    k.weightLinear    = splat (weight * 0.26f);
    k.weightBase      = splat (weight * 0.34f);
    k.saturatorDrive  = pairOf (weight * 9.0f + 1.0f, bite * 13.0f + 1.0f);
    k.biteAmount      = splat (bite * 0.3f);
    k.finalDrive      = splat ((bite + weight) * 0.7f + 1.0f);
    k.vibratoDepth    = splat (movement * 0.075f);
    k.movement        = splat (movement);
    k.mix             = splat (mix);
    k.phaseStep       = splat (phaseStep);
    k.sampleRate      = splat ((float) sampleRate);
    k.bandKeep        = pairOf (lowCoeff, midCoeff);
    k.bandTake        = pairOf (1.0f - lowCoeff, 1.0f - midCoeff);
    k.confidenceDecay = splat (confidenceDecay);
    k.pitchSmoothing  = splat (pitchSmoothing);
    k.pitchScale      = splat (settings.follow ? 0.5f : 1.0f);
    k.follow          = _mm_castsi128_ps (_mm_set1_epi32 (settings.follow ? -1 : 0));
    k.b0 = splat (b0);
    k.b1 = splat (b1);
    k.b2 = splat (b2);
    k.a1 = splat (a1);
    k.a2 = splat (a2);

    RunningState st;
    st.bands       = lowerHalves (loadPair (lowState), loadPair (midState));
    st.envelope    = _mm_load_ps (envelope);
    st.rawPitch    = _mm_load_ps (rawPitch);
    st.smoothPitch = _mm_load_ps (smoothPitch);
    st.confidence  = _mm_load_ps (confidence);
    st.prevLow     = _mm_load_ps (prevLow);
    st.subPhase    = _mm_load_ps (subPhase);
    st.lfoPhase    = _mm_load_ps (lfoPhase);
    st.sumSquares  = _mm_setzero_ps();
    st.peaks       = _mm_setzero_ps();

    // Saturating the count once per block keeps the per-sample increment a single add: no
    // lane can pass the limit within the block, and a crossing after such a stretch
    // measures a frequency far below the valid range.
    for (auto& count : crossCount)
        count = std::min (count, std::numeric_limits<std::int32_t>::max() - numSamples);

    st.crossCount = _mm_load_si128 (reinterpret_cast<const IntLanes*> (crossCount));

    if (settings.killTrench && ! hpActive)
        for (auto& stage : highPassStages)
            stage = {};

    st.stage1s1 = _mm_load_ps (highPassStages[0].s1);
    st.stage1s2 = _mm_load_ps (highPassStages[0].s2);
    st.stage2s1 = _mm_load_ps (highPassStages[1].s1);
    st.stage2s2 = _mm_load_ps (highPassStages[1].s2);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
    const auto switches = (settings.monoLows ? 1 : 0) | (settings.drive ? 2 : 0) | (settings.killTrench ? 4 : 0)
                        | (phaseStepsCanReachATurn ? 8 : 0);
    blockFunctions[switches] (st, k, left, right, numSamples);

    hpActive = settings.killTrench;

    storePair (lowState, st.bands);
    storePair (midState, upperHalf (st.bands));
    _mm_store_ps (envelope, st.envelope);
    _mm_store_ps (rawPitch, st.rawPitch);
    _mm_store_ps (smoothPitch, st.smoothPitch);
    _mm_store_ps (confidence, st.confidence);
    _mm_store_ps (prevLow, st.prevLow);
    _mm_store_ps (subPhase, st.subPhase);
    _mm_store_ps (lfoPhase, st.lfoPhase);
    _mm_store_si128 (reinterpret_cast<IntLanes*> (crossCount), st.crossCount);
    _mm_store_ps (highPassStages[0].s1, st.stage1s1);
    _mm_store_ps (highPassStages[0].s2, st.stage1s2);
    _mm_store_ps (highPassStages[1].s1, st.stage2s1);
    _mm_store_ps (highPassStages[1].s2, st.stage2s2);

    alignas (16) float rms[4], peaks[4];
    _mm_store_ps (rms, _mm_sqrt_ps (mul (st.sumSquares, splat (1.0f / (float) numSamples))));
    _mm_store_ps (peaks, st.peaks);

    // rms and peaks hold input left, right, output left, right: the order of levels.
    for (int i = 0; i < 4; ++i)
    {
        levels[inputRmsIndex + i] = rms[i];
        levels[inputPeakIndex + i] = peaks[i];
    }
}
