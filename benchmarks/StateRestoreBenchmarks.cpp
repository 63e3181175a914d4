// Milliseconds to restore saved state through the processor and to load a preset file, for
// the processor's own blob and for large documents from outside; and, after restoring the
// largest document accepted, to save the state and to check it for changes.

#include "audio_engine/TorvanelAudioProcessor.h"
#include "support/LargeStateDocuments.h"
#include "support/PrivateUserFolders.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One input for the benchmarks, whose name becomes part of the registered benchmark name and of
// the preset file name.
struct Case
{
    std::string name;
    std::function<std::string()> makeText;   // empty: the processor's own state
};

const std::vector<Case>& getCases()
{
    // Built once on first call, and only the lambdas are stored: each benchmark that uses a case
    // calls makeText during its own setup, so no large document exists at registration.
    static const std::vector<Case> cases {
        { "own_state", {} },
        { "100k_children", [] { return largestate::torvanelWith (largestate::repeated ("<a/>", 100000)); } },
        { "200k_attributes", [] { return largestate::withAttributes (200000); } },
        { "64_megabytes", [] { return largestate::sixtyFourMegabyteDocument(); } },
        { "every_limit_reached", [] { return largestate::withEveryLimitReached(); } },
    };

    return cases;
}

std::unique_ptr<TorvanelAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<TorvanelAudioProcessor>();
    // Every benchmark starts from the same factory preset, so own_state measures the same blob
    // each run and the external documents always replace the same tree.
    processor->presetLibrary.loadFactoryPreset ("Factory/02 Bass Glue");
    return processor;
}

void restoreBenchmark (benchmark::State& state, const Case& c)
{
    auto processor = makeProcessor();
    juce::MemoryBlock blob;

    // With a document, the text is wrapped into the blob format; without one, the blob is whatever
    // the processor saves after loading the factory preset.
    if (c.makeText)
    {
        const auto bytes = wrapTextInStateBlob (c.makeText());
        blob.replaceAll (bytes.data(), bytes.size());
    }
    else
    {
        processor->getStateInformation (blob);
    }

    // Only restoreState is timed, because the blob is built before the loop; DoNotOptimize keeps
    // its result from being discarded.
    for (auto _ : state)
        benchmark::DoNotOptimize (processor->restoreState (blob.getData(), (int) blob.getSize()));

    // Throughput is iterations times blob size, e.g. 10 iterations of a 2 MB blob report 20 MB
    // processed.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) blob.getSize());
}

void presetFileBenchmark (benchmark::State& state, const Case& c)
{
    auto processor = makeProcessor();
    const juce::String name ("Bench/" + c.name);

    if (c.makeText)
    {
        const auto text = c.makeText();
        const auto file = PresetLibrary::getPresetFile (name);
        // The folder is created first, since replaceWithData writes into it and does not create
        // it.
        file.getParentDirectory().createDirectory();
        file.replaceWithData (text.data(), text.size());
    }
    else
    {
        // Saved through the library so the file holds exactly what the library itself writes.
        processor->presetLibrary.saveUserPreset (name);
    }

    for (auto _ : state)
        processor->presetLibrary.loadPreset (name);

    // The size is read from the file on disk after the loop, for both kinds of case.
    state.SetBytesProcessed ((int64_t) state.iterations() * PresetLibrary::getPresetFile (name).getSize());
}

/** What grows with the restored tree: saving it, and the modified check of the open editor's every tick. */
std::unique_ptr<TorvanelAudioProcessor> makeProcessorWithLargestTree()
{
    auto processor = makeProcessor();
    const auto blob = wrapTextInStateBlob (largestate::withEveryLimitReached());
    processor->restoreState (blob.data(), (int) blob.size());
    return processor;
}

void saveBenchmark (benchmark::State& state)
{
    auto processor = makeProcessorWithLargestTree();
    juce::MemoryBlock blob;

    // The same MemoryBlock is reused on every iteration, so the timing covers writing the state
    // into it.
    for (auto _ : state)
        processor->getStateInformation (blob);
}

void modifiedCheckBenchmark (benchmark::State& state)
{
    auto processor = makeProcessorWithLargestTree();

    for (auto _ : state)
        benchmark::DoNotOptimize (processor->presetLibrary.isModified());
}
} // namespace

int main (int argc, char** argv)
{
    // Locals are destroyed in reverse order, so the user folders outlive the JUCE initialiser.
    PrivateUserFolders userFolders;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    // Leftover flags that the benchmark library did not recognise end the run with status 1 before
    // anything is registered.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    for (const auto& c : getCases())
    {
        // Each case is registered twice, once through the processor and once through a preset
        // file, both reported in milliseconds.
        benchmark::RegisterBenchmark (("StateRestore/processor/" + c.name).c_str(), restoreBenchmark, c)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("StateRestore/preset_file/" + c.name).c_str(), presetFileBenchmark, c)->Unit (benchmark::kMillisecond);
    }

    benchmark::RegisterBenchmark ("StateAfterRestore/save/every_limit_reached", saveBenchmark)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("StateAfterRestore/modified_check/every_limit_reached", modifiedCheckBenchmark)->Unit (benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
