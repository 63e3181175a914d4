/*
 * A scalar two-lane bass processor. prepare turns the sample rate into the low and mid one-pole
 * coefficients and a 20 Hz high-pass biquad, then clears the state. process runs each sample
 * through band splitting, envelope following and zero-crossing pitch tracking, then a sub
 * oscillator with LFO vibrato and tanh harmonics. Optional drive, the dry/wet mix, output gain and
 * an optional two-stage high-pass follow, and each block's per-lane RMS and peak are stored. The
 * tracker, phase and filter state carry over between process calls until reset or prepare clears
 * them.
 */
#include "model/ScalarBassModel.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
constexpr float idlePitch = 55.0f;

// Used on every input and output sample, so NaN or infinity becomes 0 and large values stop at ±16
// before they reach filter state or the buffer.
float sanitiseSample (float value) noexcept
{
    if (! std::isfinite (value))
        return 0.0f;
    if (value < -16.0f)
        return -16.0f;
    if (value > 16.0f)
        return 16.0f;
    return value;
}

// Parabolic sine with one correction pass; the phase is kept in [0, 2pi).
float fastSin (float phase) noexcept
{
    const float q = phase >= pi ? phase - twoPi : phase;
    // Example: phase 3pi/2 maps to q = -pi/2, giving s = -2 + 1 = -1; the correction (|s|s -
    // s)·0.225 is then 0, so the result is exactly -1.
    const float s = 1.2732395f * q - (0.40528473f * q) * std::abs (q);
    return (std::abs (s) * s - s) * 0.225f + s;
}

// Compare-and-select max and min: a NaN in the first operand yields the second, so a
// runaway value clamps to the lower bound instead of reaching the output as NaN.
float maxOf (float value, float bound) noexcept { return value > bound ? value : bound; }
float minOf (float value, float bound) noexcept { return value < bound ? value : bound; }

// The rational tanh only holds up inside +-5.
float clampedTanh (float x) noexcept
{
    // Because maxOf runs first, a NaN input becomes -5 and yields tanh(-5) instead of NaN.
    return juce::dsp::FastMathApproximations::tanh (minOf (maxOf (x, -5.0f), 5.0f));
}

// One subtraction covers every step below a turn; at rates under about 60 Hz a step can
// span several turns, and those are taken off whole, rounding at either end put right.
float wrapPhase (float phase) noexcept
{
    phase = phase >= twoPi ? phase - twoPi : phase;

    // Example: phase 20 is still 13.717 after one subtraction; turns truncates 2.18 to 2, leaving
    // about 1.150.
    if (phase >= twoPi)
    {
        const float turns = (float) (std::int32_t) (phase * 0.15915494f);
        phase = phase - turns * twoPi;
        if (phase < 0.0f)
            phase = phase + twoPi;
        if (phase >= twoPi)
            phase = phase - twoPi;
    }

    return phase;
}

bool isStableSection (float a1, float a2) noexcept
{
    // The stability triangle of a two-pole denominator 1 + a1 z^-1 + a2 z^-2, tested in double so
    // the comparison adds no rounding of its own.
    return std::abs ((double) a2) < 1.0 && std::abs ((double) a1) < 1.0 + (double) a2;
}

float clampFraction (float value) noexcept
{
    return juce::jlimit (0.0f, 1.0f, value);
}
} // namespace

void ScalarBassModel::prepare (double newSampleRate)
{
    // Written so that a NaN rate also lands on 1 Hz.
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    const auto rate = (float) sampleRate;

    // exp(-2pi·f/rate) for a one-pole smoother; lowCoeff gives the 90 Hz low band, and midCoeff
    // uses the same form with a higher corner.
    lowCoeff = std::exp (-565.4867f / rate);
    midCoeff = std::exp (-1633.6282f / rate);

    // 20 Hz Butterworth high-pass section (cookbook form), used twice.
    const float w = 125.66371f / rate;
    const float c = std::cos (w);
    // Butterworth Q of 1/sqrt(2), so alpha = sin(w)/(2Q).
    const float alpha = (std::sin (w) * 1.4142135f) * 0.5f;
    const float a0 = alpha + 1.0f;
    b0 = ((c + 1.0f) * 0.5f) / a0;
    b1 = -(c + 1.0f) / a0;
    b2 = b0;
    a1 = (c * -2.0f) / a0;
    a2 = (1.0f - alpha) / a0;

    // With the corner at or above Nyquist nothing passes. Where rounding leaves the section
    // unstable, a2 is rounded up; where that fails or the section resonates (a stability margin
    // over four times the exact one), everything passes.
    if (w >= pi)
    {
        b0 = b1 = b2 = a1 = a2 = 0.0f;
    }
    else
    {
        // Raises a2 one float step at a time and stops at 1.0, where no a1 can pass the test.
        while (! isStableSection (a1, a2) && a2 < 1.0f)
            a2 = std::nextafter (a2, 2.0f);

        const double halfSine = std::sin ((double) w * 0.5);
        // The exact value of 1 + a1 + a2, which is 2(1 - cos w)/(1 + alpha) rewritten as 4
        // sin²(w/2)/(1 + sin(w)/sqrt 2); a rounded section far above it would boost the low end.
        const double exactMargin = 4.0 * halfSine * halfSine / (1.0 + std::sin ((double) w) * std::sqrt (0.5));

        if (! isStableSection (a1, a2) || 1.0 + (double) a1 + (double) a2 > 4.0 * exactMargin)
        {
            b0 = 1.0f;
            b1 = b2 = a1 = a2 = 0.0f;
        }
    }

    // The new coefficients start on cleared filter and tracker state.
    reset();
}

void ScalarBassModel::reset()
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        lowState[lane] = 0.0f;
        midState[lane] = 0.0f;
        envelope[lane] = 0.0f;
        rawPitch[lane] = idlePitch;
        smoothPitch[lane] = idlePitch;
        confidence[lane] = 0.0f;
        prevLow[lane] = 0.0f;
        subPhase[lane] = 0.0f;
        lfoPhase[lane] = 0.0f;
        crossCount[lane] = 0;

        for (auto& stage : highPassStages)
            stage.s1[lane] = stage.s2[lane] = 0.0f;
    }

    // With hpActive false, the next sample that has killTrench on clears both stages again.
    hpActive = false;
    std::fill (std::begin (levels), std::end (levels), 0.0f);
}

void ScalarBassModel::trackPitch (const float (&low)[numLanes], bool follow, float (&pitch)[numLanes]) noexcept
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Saturates instead of overflowing; the crossing after that is far below 25 Hz.
        if (crossCount[lane] < std::numeric_limits<std::int32_t>::max())
            ++crossCount[lane];

        bool valid = false;

        // An upward zero crossing of the low band. At 48 kHz a gap of 1067 samples reads as 45 Hz
        // and is kept; a gap of 2000 samples (24 Hz) is rejected, but the count still restarts.
        if (prevLow[lane] <= 0.0f && low[lane] > 0.0f)
        {
            const float frequency = fs / (float) std::max (crossCount[lane], 1);

            if (frequency >= 25.0f && frequency <= 220.0f)
            {
                rawPitch[lane] = frequency;
                valid = true;
            }

            crossCount[lane] = 0;
        }

        prevLow[lane] = low[lane];
        // Confidence drops by exp(-1/(0.45 fs)) on each sample with no valid crossing.
        confidence[lane] = valid ? 1.0f : confidence[lane] * confidenceDecay;

        // Below 0.03 the target returns to 55 Hz. Starting from 1, that takes about 0.45 s ·
        // ln(1/0.03) ≈ 1.6 s with no valid crossing.
        const float target = (follow && confidence[lane] >= 0.03f) ? rawPitch[lane] : idlePitch;
        // One-pole glide towards the target with a 35 ms time constant.
        smoothPitch[lane] = (target - smoothPitch[lane]) * pitchSmoothing + smoothPitch[lane];
        pitch[lane] = smoothPitch[lane];
    }
}

void ScalarBassModel::process (juce::AudioBuffer<float>& buffer, const EngineSettings& settings)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // An empty buffer changes no state and leaves the levels of the last block that had samples.
    if (numChannels <= 0 || numSamples <= 0)
        return;

    fs = (float) sampleRate;

    const float depth = clampFraction (settings.depth);
    const float weight = clampFraction (settings.weight);
    const float bite = clampFraction (settings.bite);
    const float movement = clampFraction (settings.movement);
    const float mix = clampFraction (settings.mix);
    const bool monoLows = settings.monoLows;
    const bool follow = settings.follow;
    const bool drive = settings.drive;
    const bool killTrench = settings.killTrench;

    const float outGain = juce::Decibels::decibelsToGain (settings.outputDb);
    // Envelope coefficients: 8 ms when the rectified low band rises and 180 ms when it falls.
    const float attackCoeff = std::exp (-1.0f / (fs * 0.008f));
    const float releaseCoeff = std::exp (-1.0f / (fs * 0.18f));
    confidenceDecay = std::exp (-1.0f / (fs * 0.45f));
    pitchSmoothing = 1.0f - std::exp (-1.0f / (fs * 0.035f));

    // Quadratic in depth: 1 gives 0.46 and 0.5 gives 0.1475.
    const float subLevel = (depth * 0.33f + 0.13f) * depth;
    const float weightLinear = weight * 0.26f;
    const float weightBase = weight * 0.34f;
    const float weightDrive = weight * 9.0f + 1.0f;
    const float biteAmount = bite * 0.3f;
    const float biteDrive = bite * 13.0f + 1.0f;
    const float finalDrive = (bite + weight) * 0.7f + 1.0f;
    const float vibratoDepth = movement * 0.075f;
    const float phaseStep = twoPi / fs;

    const bool stereo = numChannels >= 2;
    // In a mono buffer both lane pointers point to channel 0.
    float* const channel[numLanes] { buffer.getWritePointer (0), buffer.getWritePointer (stereo ? 1 : 0) };

    float inputSquares[numLanes] {}, outputSquares[numLanes] {};
    float inputPeak[numLanes] {}, outputPeak[numLanes] {};

    for (int i = 0; i < numSamples; ++i)
    {
        float input[numLanes], low[numLanes], mid[numLanes], pitch[numLanes];

        // Both lanes read before either writes: a mono buffer feeds both from channel 0.
        for (int lane = 0; lane < numLanes; ++lane)
        {
            input[lane] = sanitiseSample (channel[lane][i]);

            low[lane] = lowCoeff * lowState[lane] + input[lane] * (1.0f - lowCoeff);
            lowState[lane] = low[lane];
            mid[lane] = midCoeff * midState[lane] + input[lane] * (1.0f - midCoeff);
            midState[lane] = mid[lane];

            const float rectified = std::abs (low[lane]);
            // Attack applies while the rectified value is at or above the envelope; otherwise
            // release applies.
            const float k = envelope[lane] <= rectified ? attackCoeff : releaseCoeff;
            envelope[lane] = k * (envelope[lane] - rectified) + rectified;
        }

        trackPitch (low, follow, pitch);

        const float monoLow = (low[1] + low[0]) * 0.5f;

        // The high-pass starts from rest at the first sample of every stretch with it on.
        if (killTrench && ! hpActive)
            for (auto& stage : highPassStages)
                for (int lane = 0; lane < numLanes; ++lane)
                    stage.s1[lane] = stage.s2[lane] = 0.0f;

        float written[numLanes];

        for (int lane = 0; lane < numLanes; ++lane)
        {
            // With follow on, a tracked 110 Hz becomes 55 Hz before the octave folding.
            if (follow)
                pitch[lane] = pitch[lane] * 0.5f;

            // The envelope scaled by 4 and clamped to [0, 1], so an envelope of 0.25 already
            // drives the sub and harmonics fully.
            const float amount = minOf (maxOf (4.0f * envelope[lane], 0.0f), 1.0f);

            lfoPhase[lane] = wrapPhase (lfoPhase[lane] + ((3.25f * amount + 1.25f) * movement + 0.35f) * phaseStep);
            const float lfo = fastSin (lfoPhase[lane]);

            // Fold the pitch down by octaves into the sub range.
            float frequency = pitch[lane];
            // At most two halvings, then a clamp to 28..55: 200 Hz becomes 50 Hz, 220 Hz becomes
            // 55 Hz and 25 Hz becomes 28 Hz.
            if (frequency >= 55.01f)
                frequency = frequency * 0.5f;
            if (frequency >= 55.01f)
                frequency = frequency * 0.5f;
            frequency = minOf (maxOf (frequency, 28.0f), 55.0f);
            subFrequency[lane] = frequency;

            // Vibrato scales the phase step by up to ±7.5 % at full movement.
            subPhase[lane] = wrapPhase (subPhase[lane] + (frequency * phaseStep) * (vibratoDepth * lfo + 1.0f));
            const float subOut = (fastSin (subPhase[lane]) * amount) * subLevel;

            const float m = mid[lane];
            const float weightHarmonics = (clampedTanh (weightDrive * m) - m) * (weightLinear * amount + weightBase);

            // The mid band minus the low band, plus 0.22 of the mid band, as the signal for the
            // bite saturation.
            const float band = m * 0.22f + (m - low[lane]);
            const float biteHarmonics = ((clampedTanh (band * biteDrive) - band) * biteAmount) * (1.0f + amount);

            const float motion = ((amount - 0.45f) * 0.2f + 0.24f * lfo) * movement + 1.0f;

            // monoLows keeps everything above the low band and replaces the lane's own low band
            // with the two-lane average.
            const float dry = monoLows ? (monoLow - low[lane]) + input[lane] : input[lane];

            float wet = (biteHarmonics + weightHarmonics) * motion + (dry + subOut);

            if (drive)
                wet = clampedTanh (wet * finalDrive);

            // Crossfades from input to wet by mix, then applies the output gain in linear form.
            float out = ((wet - input[lane]) * mix + input[lane]) * outGain;

            if (killTrench)
            {
                // Two identical biquads in series, each in transposed direct form II with its
                // state in s1 and s2.
                for (auto& stage : highPassStages)
                {
                    const float u = out;
                    const float v = b0 * u + stage.s1[lane];
                    stage.s1[lane] = (b1 * u - a1 * v) + stage.s2[lane];
                    stage.s2[lane] = b2 * u - a2 * v;
                    out = v;
                }
            }

            written[lane] = sanitiseSample (out);
        }

        // Set after the sample, so the next sample's clearing test sees whether the high-pass ran
        // this time.
        hpActive = killTrench;

        // Written only after both lanes are computed, because in mono both lanes read channel 0.
        channel[0][i] = written[0];
        if (stereo)
            channel[1][i] = written[1];

        for (int lane = 0; lane < numLanes; ++lane)
        {
            inputSquares[lane] += input[lane] * input[lane];
            outputSquares[lane] += written[lane] * written[lane];

            const float inputMagnitude = std::abs (input[lane]);
            const float outputMagnitude = std::abs (written[lane]);

            if (inputMagnitude > inputPeak[lane])
                inputPeak[lane] = inputMagnitude;
            if (outputMagnitude > outputPeak[lane])
                outputPeak[lane] = outputMagnitude;
        }
    }

    // numSamples is at least 1 here because empty buffers returned early.
    const float r = 1.0f / (float) numSamples;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        levels[inputRmsIndex + lane] = std::sqrt (inputSquares[lane] * r);
        levels[outputRmsIndex + lane] = std::sqrt (outputSquares[lane] * r);
        levels[inputPeakIndex + lane] = inputPeak[lane];
        levels[outputPeakIndex + lane] = outputPeak[lane];
    }
}
