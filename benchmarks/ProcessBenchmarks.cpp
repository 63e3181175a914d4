// Nanoseconds per stereo frame of the block path at 48 kHz: the processor's processBlock,
// the vector engine alone and the scalar reference model, for small and large blocks,
// default settings and everything switched on, and the engine at a rate of 8 Hz. Prints the
// model/engine ratio at the end.

#include "MeanFigureReporter.h"

#include "audio_engine/BassEngine.h"
#include "audio_engine/TorvanelAudioProcessor.h"
#include "model/ScalarBassModel.h"
#include "support/PrivateUserFolders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int signalLength = 48000;

enum class Setup { defaults, everythingOn };

const char* describe (Setup setup) { return setup == Setup::defaults ? "defaults" : "everything_on"; }

EngineSettings makeSettings (Setup setup)
{
    EngineSettings settings;

    if (setup == Setup::everythingOn)
    {
        settings.depth = settings.weight = settings.bite = settings.movement = 0.8f;
        settings.monoLows = settings.follow = settings.drive = settings.killTrench = true;
        settings.mix = 0.9f;
        settings.outputDb = -3.0f;
    }

    return settings;
}

/** One second of bass-heavy stereo programme: two sines an octave apart plus some noise. */
const juce::AudioBuffer<float>& getSignal()
{
    static const auto signal = []
    {
        juce::AudioBuffer<float> buffer (2, signalLength);
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < signalLength; ++i)
            {
                const auto t = (double) i / sampleRate;
                buffer.setSample (channel, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 73.0 * t + channel)
                                                       + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 146.0 * t))
                                                  + noise (random));
            }

        return buffer;
    }();

    return signal;
}

/** Runs process(block) over consecutive slices of the signal and reports ns per frame. */
template <typename ProcessFunction>
void runBlocks (benchmark::State& state, int blockSize, ProcessFunction&& processBlock)
{
    const auto& signal = getSignal();
    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > signalLength)
            position = 0;

        // Fresh input every block, as a host would deliver it.
        block.copyFrom (0, 0, signal, 0, position, blockSize);
        block.copyFrom (1, 0, signal, 1, position, blockSize);
        processBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    // An inverted rate of frames is seconds per frame; counting in billions of frames makes it ns.
    state.counters["ns_per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void setParameters (TorvanelAudioProcessor& processor, Setup setup)
{
    const auto settings = makeSettings (setup);
    const std::pair<const char*, float> values[] {
        { "sub", settings.depth }, { "body", settings.weight }, { "bite", settings.bite }, { "movement", settings.movement },
        { "monoLows", settings.monoLows ? 1.0f : 0.0f }, { "follow", settings.follow ? 1.0f : 0.0f },
        { "drive", settings.drive ? 1.0f : 0.0f }, { "killTrench", settings.killTrench ? 1.0f : 0.0f },
        { "mix", settings.mix }, { "output", settings.outputDb },
    };

    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void processorBenchmark (benchmark::State& state, Setup setup)
{
    const auto blockSize = (int) state.range (0);
    auto processor = std::make_unique<TorvanelAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    setParameters (*processor, setup);

    juce::MidiBuffer midi;
    std::vector<float> drainInput (4096), drainOutput (4096);
    int blocksSinceDrain = 0;

    runBlocks (state, blockSize, [&] (juce::AudioBuffer<float>& block)
    {
        juce::ScopedNoDenormals noDenormals;
        processor->processBlock (block, midi);

        // Keep the analysis FIFOs flowing as an open editor would, outside the timing.
        if (++blocksSinceDrain * blockSize >= 32768)
        {
            state.PauseTiming();
            while (processor->analysisTap.pull (drainInput.data(), drainOutput.data(), 4096) > 0) {}
            blocksSinceDrain = 0;
            state.ResumeTiming();
        }
    });
}

template <typename Engine>
void engineBenchmark (benchmark::State& state, Setup setup, double rate)
{
    const auto settings = makeSettings (setup);
    auto engine = std::make_unique<Engine>();
    engine->prepare (rate);

    runBlocks (state, (int) state.range (0), [&] (juce::AudioBuffer<float>& block)
    {
        juce::ScopedNoDenormals noDenormals;
        engine->process (block, settings);
    });
}

void registerAll()
{
    for (const auto setup : { Setup::defaults, Setup::everythingOn })
    {
        const std::string suffix = std::string ("/") + describe (setup);
        benchmark::RegisterBenchmark (("processBlock" + suffix).c_str(), processorBenchmark, setup)->Arg (32)->Arg (512);
        benchmark::RegisterBenchmark (("BassEngine" + suffix).c_str(), engineBenchmark<BassEngine>, setup, sampleRate)->Arg (32)->Arg (512);
        benchmark::RegisterBenchmark (("ScalarBassModel" + suffix).c_str(), engineBenchmark<ScalarBassModel>, setup, sampleRate)->Arg (32)->Arg (512);
    }

    // Below 64 Hz the oscillator phases take the path for steps of several turns.
    benchmark::RegisterBenchmark ("BassEngine/defaults_at_8Hz", engineBenchmark<BassEngine>, Setup::defaults, 8.0)->Arg (512);
}

/** The engine's speed-up over the scalar model, per configuration, after the table. */
void printRatios (const MeanFigureReporter& reporter)
{
    std::printf ("\n%-36s %14s %14s %14s %10s\n", "configuration", "processBlock", "BassEngine", "scalar model", "speed-up");

    for (const auto setup : { "defaults", "everything_on" })
        for (const auto blockSize : { "32", "512" })
        {
            const auto key = std::string ("/") + setup + "/" + blockSize;
            const auto processorNs = reporter.find ("processBlock" + key);
            const auto engineNs = reporter.find ("BassEngine" + key);
            const auto modelNs = reporter.find ("ScalarBassModel" + key);
            std::printf ("%-36s %11.2f ns %11.2f ns %11.2f ns %9.2fx\n", (std::string (setup) + ", block " + blockSize).c_str(),
                         processorNs, engineNs, modelNs, engineNs > 0.0 ? modelNs / engineNs : 0.0);
        }
}
} // namespace

int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    registerAll();
    MeanFigureReporter reporter ([] (const MeanFigureReporter::Run& run, double& nsPerFrame)
    {
        const auto counter = run.counters.find ("ns_per_frame");
        if (counter == run.counters.end())
            return false;

        nsPerFrame = counter->second.value;
        return true;
    });
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printRatios (reporter);
    benchmark::Shutdown();
    return 0;
}
