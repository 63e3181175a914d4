/*
 * Drives the processor as a host would at 48 kHz and checks its reported properties, supported bus
 * layouts, meters, parameter routing and analysis streams. toDb and smoothed restate the meter
 * arithmetic in the same single precision, so meter expectations can be compared exactly. Each
 * parameter is checked by running the processor and a directly driven BassEngine on the same sine
 * blocks and requiring identical samples. Other tests check that an empty block leaves the meters
 * unchanged, and that prepareToPlay and releaseResources leave meters and the tap as they were.
 */
#include "audio_engine/BassEngine.h"
#include "audio_engine/TorvanelAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

std::unique_ptr<TorvanelAudioProcessor> makePreparedProcessor()
{
    // As the plug-in wrappers do: the rate first, then prepareToPlay.
    auto processor = std::make_unique<TorvanelAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, float amplitude, float frequency, int startSample = 0)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                       * (startSample + i) / sampleRate
                                                                       + channel * 0.5));
    return buffer;
}

void process (TorvanelAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

void setParameter (TorvanelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    // Takes a plain value and converts it to the normalised 0 to 1 form the parameter stores.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The meters' own arithmetic, restated: single-precision dB with a -100 floor and a
// one-pole step per block.
float toDb (float gain)
{
    // Zero and negative gains read as the -100 floor; for example 0.00001 gives exactly -100 and
    // 0.00002 gives about -93.98.
    return gain > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

float smoothed (float previousDb, float level, int numSamples)
{
    const auto target = toDb (level);
    // Coefficient exp(-n / (rate * 0.16)), a 160 ms time constant; 480 samples give exp(-0.0625),
    // about 0.939, so each 10 ms block moves about 6 % of the way to the target. Zero samples give
    // a coefficient of 1 and leave the value unchanged.
    return target + (previousDb - target) * std::exp (-(float) numSamples / ((float) sampleRate * 0.16f));
}
} // namespace

TEST (Processor, AnswersTheFramework)
{
    TorvanelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Torvanel");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // A program change and a rename are accepted without effect: there is one unnamed program.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);

    // The factory must return this processor type; the unique_ptr takes ownership of it.
    std::unique_ptr<juce::AudioProcessor> fromFactory (createPluginFilter());
    EXPECT_NE (dynamic_cast<TorvanelAudioProcessor*> (fromFactory.get()), nullptr);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoBuses)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled();
    const auto leftOnly = juce::AudioChannelSet::channelSetWithChannels ({ juce::AudioChannelSet::left });
    const auto surround = juce::AudioChannelSet::create5point1();

    // Only equal mono or equal stereo layouts on both sides are accepted.
    const struct { juce::AudioChannelSet in, out; bool supported; const char* what; } cases[] {
        { mono,     mono,     true,  "mono" },
        { stereo,   stereo,   true,  "stereo" },
        { mono,     stereo,   false, "mono to stereo" },
        { stereo,   mono,     false, "stereo to mono" },
        { disabled, stereo,   false, "input disabled" },
        { stereo,   disabled, false, "output disabled" },
        { disabled, disabled, false, "both disabled" },
        { leftOnly, leftOnly, false, "a single left channel" },
        { surround, surround, false, "surround" },
    };

    TorvanelAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.what;
    }
}

TEST (Processor, FreshMetersReadSilence)
{
    TorvanelAudioProcessor processor;
    const auto& m = processor.meterLevels;

    // All eight meter values start at the -100 dB floor.
    for (const auto* value : { &m.inputLevel[0], &m.inputLevel[1], &m.outputLevel[0], &m.outputLevel[1],
                               &m.inputPeak[0], &m.inputPeak[1], &m.outputPeak[0], &m.outputPeak[1] })
        EXPECT_EQ (value->load(), -100.0f);
}

TEST (Processor, MetersSmoothRmsPerBlockAndShowTheBlockPeak)
{
    auto processor = makePreparedProcessor();
    setParameter (*processor, "mix", 0.0f); // output equals input, so both meters agree with the math below
    auto& m = processor->meterLevels;

    auto block = makeSine (2, 480, 1.0f, 100.0f);
    float expectedRms = -100.0f;
    {
        // Processing works in place, so a copy is processed and the original stays available for
        // computing the expected levels.
        auto copy = block;
        process (*processor, copy);
    }
    // RMS of the sanitised input, computed as the engine does, gives the target.
    float sumSquares = 0.0f, peak = 0.0f;
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const auto v = block.getSample (0, i);
        sumSquares += v * v;
        peak = std::max (peak, std::abs (v));
    }
    // A full-scale 100 Hz sine over 480 samples (one period) has an RMS of about -3 dB; starting
    // from -100 one block gives about -3 + (-97 * 0.939), roughly -94.1 dB.
    expectedRms = smoothed (expectedRms, std::sqrt (sumSquares * (1.0f / 480.0f)), 480);

    EXPECT_EQ (m.inputLevel[0], expectedRms);
    EXPECT_EQ (m.outputLevel[0], expectedRms);
    EXPECT_EQ (m.inputPeak[0], toDb (peak));
    // Sample 120 is a quarter period in, where the sine reaches its peak of 1.
    EXPECT_NEAR (m.inputPeak[0], 0.0f, 1.0e-4f) << "a full-scale sine peaks at 0 dB";

    // An empty block keeps the RMS meters (c = 1) and repeats the last peaks.
    const auto inputLevelBefore = m.inputLevel[0].load();
    const auto outputLevelBefore = m.outputLevel[1].load();
    const auto inputPeakBefore = m.inputPeak[0].load();
    const auto outputPeakBefore = m.outputPeak[1].load();
    // Zero samples make the smoothing coefficient 1, so the RMS meters stay where they were.
    juce::AudioBuffer<float> empty (2, 0);
    process (*processor, empty);
    EXPECT_EQ (m.inputLevel[0], inputLevelBefore);
    EXPECT_EQ (m.outputLevel[1], outputLevelBefore);
    EXPECT_EQ (m.inputPeak[0], inputPeakBefore);
    EXPECT_EQ (m.outputPeak[1], outputPeakBefore);

    // A buffer without channels still moves the RMS meters towards the previous block's level.
    juce::AudioBuffer<float> noChannels (0, 480);
    process (*processor, noChannels);
    // With no channels but 480 samples, the meters step again towards the previous block's level,
    // while the peaks are held.
    EXPECT_EQ (m.inputLevel[0], smoothed (inputLevelBefore, std::sqrt (sumSquares * (1.0f / 480.0f)), 480));
    EXPECT_EQ (m.inputPeak[0], inputPeakBefore);
}

TEST (Processor, MonoBufferShowsTheSameMetersOnBothSides)
{
    auto processor = makePreparedProcessor();
    // A one-channel buffer must feed both left and right meters identically.
    auto block = makeSine (1, 512, 0.3f, 60.0f);
    process (*processor, block);

    const auto& m = processor->meterLevels;
    EXPECT_EQ (m.inputLevel[0], m.inputLevel[1]);
    EXPECT_EQ (m.outputLevel[0], m.outputLevel[1]);
    EXPECT_EQ (m.inputPeak[0], m.inputPeak[1]);
    EXPECT_EQ (m.outputPeak[0], m.outputPeak[1]);
    EXPECT_GT (m.inputLevel[0], -100.0f);
}

TEST (Processor, SilenceDecaysTheRmsMetersWithA160msTimeConstant)
{
    auto processor = makePreparedProcessor();

    // Fifty 10 ms blocks at amplitude 0.5 bring the RMS meter well above the floor, checked as a
    // distance of more than 50 dB.
    for (int block = 0; block < 50; ++block)
    {
        auto signal = makeSine (2, 480, 0.5f, 80.0f, block * 480);
        process (*processor, signal);
    }

    const auto startDistance = processor->meterLevels.inputLevel[0] + 100.0f;
    ASSERT_GT (startDistance, 50.0f);

    // 32 blocks of 10 ms: two time constants.
    for (int block = 0; block < 32; ++block)
    {
        juce::AudioBuffer<float> silence (2, 480);
        silence.clear();
        process (*processor, silence);

        // The peak shows the current block only, so the first silent block drops it straight to
        // the floor.
        if (block == 0)
        {
            EXPECT_EQ (processor->meterLevels.inputPeak[0], -100.0f);
            EXPECT_EQ (processor->meterLevels.inputPeak[1], -100.0f);
        }
    }

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR ((processor->meterLevels.inputLevel[channel] + 100.0f) / startDistance, std::exp (-2.0f), 1.0e-4f);
}

TEST (Processor, TinyPeaksReadAsSilence)
{
    auto processor = makePreparedProcessor();
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // 0.00001 converts to exactly the -100 floor, while the magnitude of -0.00002 reads about
    // -93.98 dB.
    block.setSample (0, 10, 0.00001f);
    block.setSample (1, 10, -0.00002f);
    process (*processor, block);

    EXPECT_EQ (processor->meterLevels.inputPeak[0], -100.0f);
    EXPECT_NEAR (processor->meterLevels.inputPeak[1], -93.98f, 0.01f);
}

// Each parameter must reach its own engine field: the processor's output must match an
// engine driven directly with the settings that the parameter values stand for.
TEST (Processor, ParametersReachTheEngine)
{
    // Values as the framework holds them: snapped to the step grid in float arithmetic.
    const auto onGrid = [] (float value, float start = 0.0f, float end = 1.0f, float step = 0.001f)
    {
        return juce::NormalisableRange<float> (start, end, step).snapToLegalValue (value);
    };

    // Fields not set here keep EngineSettings' own defaults, which this test needs to match the
    // processor's defaults for the other parameters.
    EngineSettings defaults;
    defaults.depth = onGrid (0.45f);
    defaults.weight = onGrid (0.35f);
    defaults.bite = onGrid (0.2f);
    defaults.movement = onGrid (0.15f);

    // Each row moves one parameter away from its default and names the settings field it must
    // reach.
    const struct
    {
        const char* id;
        float value;
        void (*apply) (EngineSettings&, float);
    } cases[] {
        { "sub",        0.9f,  [] (EngineSettings& s, float v) { s.depth = v; } },
        { "body",       0.8f,  [] (EngineSettings& s, float v) { s.weight = v; } },
        { "bite",       0.7f,  [] (EngineSettings& s, float v) { s.bite = v; } },
        { "movement",   0.6f,  [] (EngineSettings& s, float v) { s.movement = v; } },
        { "monoLows",   0.0f,  [] (EngineSettings& s, float) { s.monoLows = false; } },
        { "follow",     0.0f,  [] (EngineSettings& s, float) { s.follow = false; } },
        { "drive",      1.0f,  [] (EngineSettings& s, float) { s.drive = true; } },
        { "killTrench", 1.0f,  [] (EngineSettings& s, float) { s.killTrench = true; } },
        { "mix",        0.25f, [] (EngineSettings& s, float v) { s.mix = v; } },
        { "output",     -6.5f, [] (EngineSettings& s, float v) { s.outputDb = v; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // A fresh processor per row, so only one parameter differs from the defaults.
        auto processor = makePreparedProcessor();
        setParameter (*processor, c.id, c.value);

        auto expected = defaults;
        // Uses the value the parameter state stored after snapping (for example -6.5 on the 0.1 dB
        // grid), so grid rounding cannot cause a mismatch.
        c.apply (expected, *processor->parameterState.getRawParameterValue (c.id));
        BassEngine reference;
        reference.prepare (sampleRate);

        for (int block = 0; block < 20; ++block)
        {
            auto viaProcessor = makeSine (2, 256, 0.6f, 90.0f, block * 256);
            auto viaEngine = viaProcessor;
            process (*processor, viaProcessor);
            {
                // The reference engine runs with denormals flushed, as the exact sample comparison
                // below requires.
                juce::ScopedNoDenormals noDenormals;
                reference.process (viaEngine, expected);
            }

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (viaProcessor.getSample (channel, i), viaEngine.getSample (channel, i))
                        << "block " << block << ", channel " << channel << ", sample " << i;
        }
    }
}

TEST (Processor, AnalysisStreamsCarryTheRawInputAndTheConditionedOutput)
{
    auto processor = makePreparedProcessor();
    auto block = makeSine (2, 64, 0.5f, 100.0f);
    block.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    block.setSample (1, 6, 40.0f);
    const auto original = block;
    process (*processor, block);

    std::vector<float> input (4096), output (4096);
    // One mean sample per sample of the 64-sample block reaches each stream.
    ASSERT_EQ (processor->analysisTap.pull (input.data(), output.data(), 4096), 64);
    // The input stream carries the raw mean, so the NaN on channel 0 passes through unchanged.
    EXPECT_TRUE (std::isnan (input[5]));
    // Sample 6 averages channel 0's sine value with the 40 placed on channel 1.
    EXPECT_EQ (input[6], (original.getSample (0, 6) + 40.0f) * 0.5f);

    for (int i = 0; i < 64; ++i)
    {
        // The output stream is the mean of the processed buffer, and every sample of it must be
        // finite despite the NaN and the 40 in the input.
        EXPECT_EQ (output[(size_t) i], (block.getSample (0, i) + block.getSample (1, i)) * 0.5f);
        EXPECT_TRUE (std::isfinite (output[(size_t) i]));
    }
}

TEST (Processor, PrepareAndReleaseLeaveMetersAndTapAlone)
{
    auto processor = makePreparedProcessor();
    auto block = makeSine (2, 128, 0.5f, 100.0f);
    process (*processor, block);
    const auto inputLevel = processor->meterLevels.inputLevel[0].load();
    const auto outputPeak = processor->meterLevels.outputPeak[1].load();

    processor->releaseResources();
    // A new rate and block size must not reset the meters or empty the tap; the 128 samples pushed
    // earlier are still waiting.
    processor->prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor->meterLevels.inputLevel[0], inputLevel);
    EXPECT_EQ (processor->meterLevels.outputPeak[1], outputPeak);

    std::vector<float> input (4096), output (4096);
    EXPECT_EQ (processor->analysisTap.pull (input.data(), output.data(), 4096), 128);
}
