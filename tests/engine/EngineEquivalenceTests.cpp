// BassEngine against the scalar model, bit for bit, over long streams of varied audio,
// settings, block sizes, channel counts and sample rates.

#include "EngineTestSupport.h"
#include "audio_engine/BassEngine.h"
#include "model/ScalarBassModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using engine_test::bitsOf;

namespace
{
// The rates a stream may switch to when rate changes are enabled.
constexpr double nominalRates[] { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

// A seeded mt19937 wrapper, so every stream can be reproduced from its case's seed. uniform
// divides by 2^32, so results lie in [low, high). integer includes both ends, so integer(-1, 1)
// yields -1, 0 or 1.
class Rng
{
public:
    explicit Rng (std::uint32_t seed) : engine (seed) {}

    double uniform (double low, double high) { return low + (high - low) * ((double) engine() / 4294967296.0); }
    int integer (int low, int high) { return low + (int) (engine() % (std::uint32_t) (high - low + 1)); }
    bool chance (double probability) { return uniform (0.0, 1.0) < probability; }

    // Picks one element of a fixed-size array, with N deduced from the array type.
    template <typename T, std::size_t N>
    T pick (const T (&values)[N]) { return values[(std::size_t) integer (0, (int) N - 1)]; }

private:
    std::mt19937 engine;
};

/**
    Test audio as a chain of segments of random kind and length. Each segment draws its
    own parameters per channel; channels from index 2 on get plain noise.
*/
class SignalSource
{
public:
    SignalSource (std::uint32_t seed, double rate) : rng (seed), sampleRate (rate) {}

    // Samples are drawn even for a buffer with no channels, and "extra" is drawn whatever the
    // channel count. So the audio sequence never depends on the layout chosen for a block.
    void fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Post-decrement with remaining set to length-1 gives exactly length samples per
            // segment. For length 3, the first sample starts the segment (remaining 2), the next
            // two bring it to 0, and the fourth starts a new one.
            if (remaining-- <= 0)
                startSegment();

            const float left = next (0), right = next (1), extra = (float) rng.uniform (-1.0, 1.0);
            ++elapsed;

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, ch == 0 ? left : ch == 1 ? right : extra);
        }
    }

private:
    // Frequencies that give periods at the tracker's limits, as used in startSegment.
    static constexpr double limitFrequencies[] { 25.0, 220.0 };

    // count is never drawn, because startSegment picks from 0 to count-1.
    enum class Kind { silence, sine, sweep, noise, mixture, specials, square, offset, loud, count };

    // Per-channel segment parameters, plus an oscillator phase that startSegment never resets, so
    // tones run on across segments.
    struct Lane
    {
        double frequency = 50.0, endFrequency = 50.0, phase = 0.0;
        float amplitude = 0.5f, offset = 0.0f;
        int period = 480;
    };

    void startSegment()
    {
        kind = (Kind) rng.integer (0, (int) Kind::count - 1);
        // Segment length is 0.03 to 1.2 s in samples. At 48000 that is 1440 to 57600.
        length = rng.integer ((int) (0.03 * sampleRate), (int) (1.2 * sampleRate));
        remaining = length - 1;
        elapsed = 0;
        const bool linked = rng.chance (0.4);

        for (auto& lane : lanes)
        {
            // When linked, the right lane copies the left one, phase included, so tonal kinds play
            // the same wave on both channels.
            if (&lane == &lanes[1] && linked)
            {
                lanes[1] = lanes[0];
                break;
            }

            // 15 * 30^u with u in [0, 1) spreads frequencies evenly on a log scale.
            lane.frequency = 15.0 * std::pow (30.0, rng.uniform (0.0, 1.0));   // 15..450 Hz
            lane.endFrequency = 15.0 * std::pow (30.0, rng.uniform (0.0, 1.0));
            lane.amplitude = (float) rng.uniform (0.0, 1.3);
            lane.offset = (float) rng.uniform (-0.8, 0.8);
            lane.period = rng.integer (40, 2400);
            // Periods at and next to the tracker's 25 Hz and 220 Hz limits.
            if (rng.chance (0.4))
                lane.period = (int) std::lround (sampleRate / rng.pick (limitFrequencies)) + rng.integer (-1, 1);
            if (kind == Kind::loud)
                lane.amplitude = (float) rng.uniform (4.0, 30.0);
        }
    }

    float oscillate (Lane& lane, double frequency)
    {
        // The rate clamp at the source's construction keeps the step below 450 / 8000 of a turn,
        // so a single subtraction keeps the phase within one turn.
        lane.phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
        if (lane.phase > juce::MathConstants<double>::twoPi)
            lane.phase -= juce::MathConstants<double>::twoPi;
        return (float) std::sin (lane.phase);
    }

    // A table of non-finite, extreme, denormal and signed-zero inputs.
    float special()
    {
        static constexpr float values[] {
            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
            20.0f, -20.0f, 16.0f, -16.0f, 16.000002f, 1.0e30f, -1.0e30f,
            std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
            1.0e-40f, -0.0f, 0.0f
        };
        return rng.pick (values);
    }

    float next (int channel)
    {
        auto& lane = lanes[(std::size_t) channel];
        // progress runs from 0 towards 1 across the segment. A sweep moves geometrically from
        // frequency to endFrequency, so 20 to 80 Hz passes 40 Hz halfway.
        const auto progress = (double) elapsed / (double) length;

        switch (kind)
        {
            case Kind::silence:  return 0.0f;
            case Kind::sine:     return lane.amplitude * oscillate (lane, lane.frequency);
            case Kind::sweep:    return lane.amplitude * oscillate (lane, lane.frequency * std::pow (lane.endFrequency / lane.frequency, progress));
            case Kind::noise:    return lane.amplitude * (float) rng.uniform (-1.0, 1.0);
            // High for the first half of each period and low for the second.
            case Kind::square:   return (elapsed % lane.period) < lane.period / 2 ? lane.amplitude : -lane.amplitude;
            case Kind::offset:   return lane.offset + 0.02f * (float) rng.uniform (-1.0, 1.0);
            case Kind::loud:     return lane.amplitude * oscillate (lane, lane.frequency);
            case Kind::mixture:
                return lane.amplitude * (0.6f * oscillate (lane, lane.frequency) + 0.25f * (float) rng.uniform (-1.0, 1.0))
                       + ((elapsed % lane.period) < lane.period / 2 ? 0.15f : -0.15f);
            case Kind::specials:
            {
                const float base = lane.amplitude * oscillate (lane, lane.frequency);
                // About 3% of samples are replaced by a special value.
                return rng.chance (0.03) ? special() : base;
            }
            case Kind::count:    break;
        }

        return 0.0f;
    }

    Rng rng;
    double sampleRate;
    Kind kind = Kind::silence;
    int length = 1, remaining = 0;
    std::int64_t elapsed = 0;
    std::array<Lane, 2> lanes;
};

// defaults keeps default EngineSettings for the whole stream, variants cycles through
// settingVariants, and random applies mutate.
enum class Plan { defaults, variants, random };

/** Settings that each push one control, or a group of them, to an edge. */
std::vector<EngineSettings> settingVariants()
{
    std::vector<EngineSettings> variants;
    // Each variant starts from default settings, so it differs from them only in what its lambda
    // sets. The fixed order keeps variant indices reproducible.
    auto add = [&] (auto change) { EngineSettings s; change (s); variants.push_back (s); };

    add ([] (EngineSettings&) {});
    for (auto value : { 0.0f, 1.0f })
    {
        add ([=] (EngineSettings& s) { s.depth = value; });
        add ([=] (EngineSettings& s) { s.weight = value; });
        add ([=] (EngineSettings& s) { s.bite = value; });
        add ([=] (EngineSettings& s) { s.movement = value; });
        add ([=] (EngineSettings& s) { s.depth = s.weight = s.bite = s.movement = value; });
        add ([=] (EngineSettings& s) { s.mix = value; });
    }
    // Fractions outside 0..1, for every continuous control at once.
    for (auto value : { -1.0f, 2.0f })
        add ([=] (EngineSettings& s) { s.depth = s.weight = s.bite = s.movement = s.mix = value; });
    for (auto db : { -18.0f, 12.0f, -100.0f, -120.0f, -99.9f })
        add ([=] (EngineSettings& s) { s.outputDb = db; });
    add ([] (EngineSettings& s) { s.monoLows = false; });
    add ([] (EngineSettings& s) { s.follow = false; });
    add ([] (EngineSettings& s) { s.drive = true; });
    add ([] (EngineSettings& s) { s.killTrench = true; });
    add ([] (EngineSettings& s) { s.monoLows = ! s.monoLows; s.follow = ! s.follow; s.drive = ! s.drive; s.killTrench = ! s.killTrench; });
    add ([] (EngineSettings& s) { s.depth = s.weight = s.bite = s.movement = 1.0f; s.drive = s.killTrench = true; s.outputDb = 12.0f; });
    add ([] (EngineSettings& s) { s = engine_test::neutralSettings(); });
    add ([] (EngineSettings& s) { s = engine_test::neutralSettings(); s.killTrench = true; });
    return variants;
}

// Makes one to three changes per call. Each change picks one of ten fields. Switches flip, and
// continuous values take an edge value 40% of the time.
void mutate (EngineSettings& settings, Rng& rng)
{
    static constexpr float edgeFractions[] { 0.0f, 1.0f, -1.0f, 2.0f, 0.5f, 0.001f, 0.999f, -1.0e-7f };
    // 1000 dB overflows the gain to infinity; the written output must still be finite.
    static constexpr float edgeLevels[] { -120.0f, -100.0f, -99.9f, -18.0f, 12.0f, 0.0f, -6.0f, 1000.0f };

    auto fraction = [&] { return rng.chance (0.4) ? rng.pick (edgeFractions) : (float) rng.uniform (0.0, 1.0); };

    for (int changes = rng.integer (1, 3); changes > 0; --changes)
    {
        switch (rng.integer (0, 9))
        {
            case 0: settings.depth = fraction(); break;
            case 1: settings.weight = fraction(); break;
            case 2: settings.bite = fraction(); break;
            case 3: settings.movement = fraction(); break;
            case 4: settings.monoLows = ! settings.monoLows; break;
            case 5: settings.follow = ! settings.follow; break;
            case 6: settings.drive = ! settings.drive; break;
            case 7: settings.killTrench = ! settings.killTrench; break;
            case 8: settings.mix = fraction(); break;
            default: settings.outputDb = rng.chance (0.4) ? rng.pick (edgeLevels) : (float) rng.uniform (-18.0, 12.0); break;
        }
    }
}

// %.9g prints enough significant digits to tell any two floats apart.
std::string describe (const EngineSettings& s)
{
    return juce::String::formatted ("depth %.9g weight %.9g bite %.9g movement %.9g monoLows %d follow %d drive %d killTrench %d mix %.9g outputDb %.9g",
                                    (double) s.depth, (double) s.weight, (double) s.bite, (double) s.movement,
                                    (int) s.monoLows, (int) s.follow, (int) s.drive, (int) s.killTrench,
                                    (double) s.mix, (double) s.outputDb).toStdString();
}

// The hex bit pattern also separates NaN payloads and the two zeros.
std::string describe (float value)
{
    return juce::String::formatted ("%.9g (0x%08x)", (double) value, bitsOf (value)).toStdString();
}

// Per-lane model state, printed after a failing block to help locate where the outputs diverged.
std::string describeState (const ScalarBassModel& model, int lane)
{
    return juce::String::formatted ("sub phase %.9g, lfo phase %.9g, sub frequency %.9g, smooth pitch %.9g, envelope %.9g, confidence %.9g",
                                    (double) model.getSubPhase (lane), (double) model.getLfoPhase (lane), (double) model.getSubFrequency (lane),
                                    (double) model.getSmoothPitch (lane), (double) model.getEnvelope (lane), (double) model.getConfidence (lane))
        .toStdString();
}

// One stream: its rate, length, settings plan, whether layouts vary, whether reset and rate
// changes happen midway, and its seed.
struct StreamCase
{
    const char* name;
    bool prepared;
    double sampleRate;        // handed to prepare when prepared
    int numSamples;
    Plan plan;
    bool varyLayout;          // 0, 1 and 3 channel buffers between stereo ones
    bool resetMidStream;
    bool changeRateMidStream;
    std::uint32_t seed;

    friend void PrintTo (const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class EngineEquivalence : public ::testing::TestWithParam<StreamCase> {};

// 4% empty blocks, 6% single samples, 30% 2..63, 52% 64..1024 and 8% 1025..4096.
int randomBlockSize (Rng& rng)
{
    const double r = rng.uniform (0.0, 1.0);
    if (r < 0.04) return 0;
    if (r < 0.10) return 1;
    if (r < 0.40) return rng.integer (2, 63);
    if (r < 0.92) return rng.integer (64, 1024);
    return rng.integer (1025, 4096);
}

int randomChannelCount (Rng& rng)
{
    const double r = rng.uniform (0.0, 1.0);
    // 4% no channels, 8% mono, 6% three channels and 82% stereo.
    return r < 0.04 ? 0 : r < 0.12 ? 1 : r < 0.18 ? 3 : 2;
}

::testing::AssertionResult sameLevels (const BassEngine& engine, const ScalarBassModel& model)
{
    using Getter = float (BassEngine::*) (int) const;
    using ModelGetter = float (ScalarBassModel::*) (int) const;
    const std::pair<Getter, ModelGetter> getters[] {
        { &BassEngine::getInputRms, &ScalarBassModel::getInputRms },
        { &BassEngine::getOutputRms, &ScalarBassModel::getOutputRms },
        { &BassEngine::getInputPeak, &ScalarBassModel::getInputPeak },
        { &BassEngine::getOutputPeak, &ScalarBassModel::getOutputPeak },
    };
    const char* names[] { "input rms", "output rms", "input peak", "output peak" };

    // The meters must match bit for bit for every index asked, including indices that the current
    // block does not have.
    for (int g = 0; g < 4; ++g)
        for (int channel : { -1, 0, 1, 2 })
        {
            const float e = (engine.*getters[g].first) (channel);
            const float m = (model.*getters[g].second) (channel);
            if (bitsOf (e) != bitsOf (m))
                return ::testing::AssertionFailure() << names[g] << " of channel " << channel
                                                     << ": engine " << describe (e) << ", model " << describe (m);
        }

    return ::testing::AssertionSuccess();
}
} // namespace

TEST_P (EngineEquivalence, MatchesScalarModelBitForBit)
{
    const auto& streamCase = GetParam();

    BassEngine engine;
    ScalarBassModel model;
    // An unprepared pair still gets a rate here, used only for the source and for messages.
    double rate = streamCase.prepared ? streamCase.sampleRate : 44100.0;

    if (streamCase.prepared)
    {
        engine.prepare (streamCase.sampleRate);
        model.prepare (streamCase.sampleRate);
    }

    Rng rng (streamCase.seed);
    // The source uses its own seed, so block sizes and settings draw from a separate sequence.
    // Rates outside 8000..192000, and NaN (which fails both comparisons), fall back to 48000. The
    // source keeps this rate even when the engine's rate changes midway.
    SignalSource source (streamCase.seed * 7919u + 1u, rate >= 8000.0 && rate <= 192000.0 ? rate : 48000.0);

    const auto variants = settingVariants();
    EngineSettings settings;
    int heldBlocks = 0;
    std::size_t nextVariant = 0;

    for (int done = 0, block = 0; done < streamCase.numSamples; ++block)
    {
        // Clipped to the samples left. Blocks of size zero still go through process.
        const int numSamples = std::min (randomBlockSize (rng), streamCase.numSamples - done);
        const int numChannels = streamCase.varyLayout ? randomChannelCount (rng) : 2;

        // heldBlocks starts at 0, so the first block takes variant 0, the defaults. Each variant
        // then holds for 20 to 120 blocks and the list wraps.
        if (streamCase.plan == Plan::variants && --heldBlocks <= 0)
        {
            settings = variants[nextVariant++ % variants.size()];
            heldBlocks = rng.integer (20, 120);
        }
        else if (streamCase.plan == Plan::random && rng.chance (0.25))
        {
            mutate (settings, rng);
        }

        // Reset and rate changes are applied to both sides before processing, in a fixed order, so
        // the random sequence and the run stay reproducible.
        if (streamCase.resetMidStream && rng.chance (0.003))
        {
            engine.reset();
            model.reset();
        }

        if (streamCase.changeRateMidStream && rng.chance (0.002))
        {
            rate = rng.pick (nominalRates);
            engine.prepare (rate);
            model.prepare (rate);
        }

        juce::AudioBuffer<float> input (numChannels, numSamples);
        source.fill (input, numSamples);

        juce::AudioBuffer<float> engineBuffer, modelBuffer;
        // Each side processes its own copy of the same input.
        engineBuffer.makeCopyOf (input);
        modelBuffer.makeCopyOf (input);

        {
            // Both sides run under the same denormal mode, so flushing cannot make them differ.
            juce::ScopedNoDenormals noDenormals;
            engine.process (engineBuffer, settings);
            model.process (modelBuffer, settings);
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float e = engineBuffer.getSample (ch, i);
                const float m = modelBuffer.getSample (ch, i);

                // Channels from index 2 up must pass through unchanged in both engine and model.
                if (ch >= 2)
                {
                    ASSERT_EQ (bitsOf (e), bitsOf (input.getSample (ch, i))) << "channel " << ch << " was touched in block " << block;
                    ASSERT_EQ (bitsOf (m), bitsOf (input.getSample (ch, i))) << "model touched channel " << ch;
                    continue;
                }

                // Comparing bits tells NaN payloads and signed zeros apart, which == would not.
                ASSERT_EQ (bitsOf (e), bitsOf (m))
                    << "block " << block << " (" << numChannels << " x " << numSamples << ", stream sample " << done + i
                    << ", rate " << rate << "), channel " << ch << ", sample " << i
                    << ": engine " << describe (e) << ", model " << describe (m)
                    << ", input " << describe (input.getSample (ch, i)) << "\nsettings: " << describe (settings)
                    << "\nmodel after the block: " << describeState (model, ch);
            }
        }

        ASSERT_TRUE (sameLevels (engine, model)) << "after block " << block << " (" << numChannels << " x " << numSamples
                                                  << "), settings: " << describe (settings);
        done += numSamples;
    }
}

// About 300 s of 48 kHz stereo in sample count, spread over the cases below.
INSTANTIATE_TEST_SUITE_P (Streams, EngineEquivalence, ::testing::Values (
    //          name                   prepared rate      samples         plan            layouts resets rates  seed
    StreamCase { "Defaults48k",          true,  48000.0,  45 * 48000,     Plan::defaults, true,  false, false, 11u },
    StreamCase { "SettingVariants48k",   true,  48000.0,  60 * 48000,     Plan::variants, true,  true,  false, 12u },
    StreamCase { "RandomSettings48k",    true,  48000.0,  45 * 48000,     Plan::random,   true,  true,  false, 13u },
    StreamCase { "RandomSettings22050",  true,  22050.0,  20 * 22050,     Plan::random,   true,  true,  false, 14u },
    StreamCase { "RandomSettings44100",  true,  44100.0,  20 * 44100,     Plan::random,   true,  true,  false, 15u },
    StreamCase { "RandomSettings96000",  true,  96000.0,  15 * 96000,     Plan::random,   true,  true,  false, 16u },
    StreamCase { "RandomSettings192000", true,  192000.0, 10 * 192000,    Plan::random,   true,  true,  false, 17u },
    StreamCase { "TrackerLimits44000",   true,  44000.0,  20 * 44000,     Plan::random,   false, true,  false, 25u },
    StreamCase { "NeverPrepared",        false, 0.0,      20 * 44100,     Plan::random,   true,  true,  false, 18u },
    StreamCase { "RateChanges",          true,  48000.0,  30 * 48000,     Plan::random,   true,  true,  true,  19u },
    StreamCase { "RateZero",             true,  0.0,      20000,          Plan::random,   true,  true,  false, 20u },
    StreamCase { "RateNegative",         true,  -48000.0, 20000,          Plan::random,   false, false, false, 21u },
    StreamCase { "RateNaN",              true,  std::numeric_limits<double>::quiet_NaN(), 20000, Plan::random, false, false, false, 22u },
    StreamCase { "RateHalfHertz",        true,  0.5,      20000,          Plan::variants, false, false, false, 23u },
    StreamCase { "RateOneHertz",         true,  1.0,      20000,          Plan::random,   false, false, false, 24u },
    // Phase steps of several turns, with the high-pass corner beyond Nyquist and below it.
    StreamCase { "RateEightHertz",       true,  8.0,      20000,          Plan::random,   true,  true,  false, 31u },
    StreamCase { "RateFiftyHertz",       true,  50.0,     20000,          Plan::random,   true,  true,  false, 27u },
    // High-pass coefficients that single precision rounds to unstable or resonant sections.
    StreamCase { "Rate705600",           true,  705600.0, 200000,         Plan::random,   true,  true,  false, 28u },
    StreamCase { "RateTenMegahertz",     true,  1.0e7,    200000,         Plan::random,   true,  true,  false, 29u },
    StreamCase { "RateInfinite",         true,  std::numeric_limits<double>::infinity(), 20000, Plan::random, true, true, false, 30u }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
