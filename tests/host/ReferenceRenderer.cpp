// Renders a named scenario through the processor itself (no plug-in wrapper) and writes the
// output as raw interleaved float32, for the host tests to compare with the loaded module.
// Usage: TorvanelReferenceRenderer <scenario> <output file>

#include "ReferenceSignal.h"
#include "support/PrivateUserFolders.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <memory>

namespace
{
// Linear search by paramID; parameters without an ID are skipped, and nullptr means no match.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID == id)
                return parameter;

    return nullptr;
}

int render (const hostrender::Scenario& scenario, const juce::File& outputFile)
{
    // The processor comes straight from the plug-in's factory function and is owned here for the
    // whole render.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    juce::AudioProcessor::BusesLayout layout;
    // Input and output share one set: mono for one channel, stereo otherwise.
    layout.inputBuses.add (hostrender::getChannelSet (scenario));
    layout.outputBuses.add (hostrender::getChannelSet (scenario));

    // A refused layout ends with 1 before any parameter is touched.
    if (! processor->setBusesLayout (layout))
    {
        std::cerr << "bus layout refused\n";
        return 1;
    }

    // Settings are applied in order, so a repeated id keeps its last value; an unknown id aborts
    // the render with 1.
    for (const auto& setting : scenario.settings)
    {
        auto* parameter = findParameter (*processor, setting.id);

        if (parameter == nullptr)
        {
            std::cerr << "no parameter " << setting.id << "\n";
            return 1;
        }

        parameter->setValueNotifyingHost (setting.normalisedValue);
    }

    // What a plug-in shell does before the first block.
    processor->setRateAndBufferSizeDetails (hostrender::sampleRate, hostrender::blockSize);
    // Parameters are already set, so preparation and the first block see the scenario's values.
    processor->prepareToPlay (hostrender::sampleRate, hostrender::blockSize);

    const auto input = hostrender::makeTestSignal (scenario.numChannels);
    // The output is interleaved and as long as the input, numFrames × numChannels floats.
    const auto output = hostrender::renderInBlocks (*processor, input, scenario.numChannels);
    processor->releaseResources();

    // Deleting first means a failed write leaves no file from an earlier run behind.
    outputFile.deleteFile();

    // The size is given in bytes: the float count times sizeof (float).
    if (! outputFile.replaceWithData (output.data(), output.size() * sizeof (float)))
    {
        std::cerr << "cannot write " << outputFile.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;

    // Argument errors return 2; failures inside render return 1.
    if (argc != 3)
    {
        std::cerr << "usage: TorvanelReferenceRenderer <scenario> <output file>\n";
        return 2;
    }

    const auto* scenario = hostrender::findScenario (argv[1]);

    if (scenario == nullptr)
    {
        std::cerr << "unknown scenario " << argv[1] << "\n";
        return 2;
    }

    // The JUCE initialiser lives only for the render, and is created after the arguments have been
    // checked.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative output path resolves against the current working directory.
    return render (*scenario, juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
}
