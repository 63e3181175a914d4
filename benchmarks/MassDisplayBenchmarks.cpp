// Microseconds of the energy display's work on the editor's 33 ms timer: one tick that
// pulls a full 4096 samples (with its analyses and image renders) and one full paint after
// such a tick, at the display's sizes in the editor at 960 x 540, 1280 x 720 (960 x 302)
// and 1920 x 1080. Prints tick + paint at 1280 x 720 at the end.

#include "MeanFigureReporter.h"

#include "audio_engine/TorvanelAudioProcessor.h"
#include "editor/MassDisplay.h"
#include "support/PrivateUserFolders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
using editor_internal::MassDisplay;

constexpr int pullSize = 4096;

/** Bass in, more bass out: both streams busy, so every curve and glow is drawn. */
struct Streams
{
    explicit Streams (double sampleRate) : input (1, pullSize), output (1, pullSize)
    {
        const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;

        for (int i = 0; i < pullSize; ++i)
        {
            const auto t = (double) i / rate;
            const auto in = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t);
            input.setSample (0, i, (float) in);
            output.setSample (0, i, (float) (in + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)));
        }
    }

    void push (TorvanelAudioProcessor& processor) const
    {
        processor.analysisTap.pushInput (input);
        processor.analysisTap.pushOutput (output);
    }

    juce::AudioBuffer<float> input, output;
};

struct Setup
{
    explicit Setup (double sampleRate) : streams (sampleRate)
    {
        if (sampleRate > 0.0)
            processor->setRateAndBufferSizeDetails (sampleRate, 512);

        display->setSize (960, 302);

        // Warm up: full rings, images created, levels settled.
        for (int i = 0; i < 40; ++i)
        {
            streams.push (*processor);
            display->pullAndAnalyse();
        }
    }

    Streams streams;
    std::unique_ptr<TorvanelAudioProcessor> processor = std::make_unique<TorvanelAudioProcessor>();
    std::unique_ptr<MassDisplay> display = std::make_unique<MassDisplay> (*processor);
};

/** One timer tick with 4096 samples waiting: at 48 kHz two or three analyses, at a rate
    below 7695 Hz (cadence 256) sixteen; then the levels and both image renders. */
void tickBenchmark (benchmark::State& state)
{
    Setup setup ((double) state.range (0));

    for (auto _ : state)
    {
        state.PauseTiming();
        setup.streams.push (*setup.processor);
        state.ResumeTiming();

        setup.display->pullAndAnalyse();
    }
}

/** One full paint into a software image, as the editor's repaint does, each after a tick
    that rendered new glow, so nothing kept from the previous paint is still current. */
void paintBenchmark (benchmark::State& state)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);
    Setup setup (48000.0);
    setup.display->setSize (width, height);
    juce::Image canvas (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    // The overlay picture is decoded once per module, on the first paint.
    {
        juce::Graphics g (canvas);
        setup.display->paint (g);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        setup.streams.push (*setup.processor);
        setup.display->pullAndAnalyse();
        state.ResumeTiming();

        juce::Graphics g (canvas);
        setup.display->paint (g);
        benchmark::DoNotOptimize (canvas.getPixelAt (width / 2, height / 2));
    }
}

/** Tick plus paint, the cost of one editor frame, after the table. */
void printSums (const MeanFigureReporter& reporter)
{
    const auto paint = reporter.find ("MassDisplay/paint/960/302");

    for (const auto& [name, rate] : { std::pair { "MassDisplay/tick_full_pull/48000", "48 kHz" },
                                      { "MassDisplay/tick_full_pull/0", "cadence 256" } })
    {
        const auto tick = reporter.find (name);
        if (tick > 0.0 && paint > 0.0)
            std::printf ("tick (%s) + paint: %.0f us + %.0f us = %.2f ms\n", rate, tick, paint, (tick + paint) * 1.0e-3);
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

    benchmark::RegisterBenchmark ("MassDisplay/tick_full_pull", tickBenchmark)->Arg (48000)->Arg (0)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("MassDisplay/paint", paintBenchmark)
        ->Args ({ 718, 226 })
        ->Args ({ 960, 302 })
        ->Args ({ 1440, 453 })
        ->Unit (benchmark::kMicrosecond);

    // Every benchmark here reports in microseconds.
    MeanFigureReporter reporter ([] (const MeanFigureReporter::Run& run, double& microseconds)
    {
        microseconds = run.GetAdjustedRealTime();
        return true;
    });
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printSums (reporter);
    benchmark::Shutdown();
    return 0;
}
