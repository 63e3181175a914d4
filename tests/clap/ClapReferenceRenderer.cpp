// Renders a CLAP test scenario through the processor itself, with each block's parameter
// changes applied before the block as JUCE's VST3 wrapper applies them, and writes the
// output as raw interleaved float32 for the CLAP host test to compare with.
// Usage: TorvanelClapReferenceRenderer <scenario> <output file>

#include "ClapScenarios.h"
#include "support/PrivateUserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>

namespace
{
// Linear search over the processor's parameters for a ranged one with the given paramID;
// parameters of other types are skipped, and null means no match.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == id)
                return ranged;

    return nullptr;
}

// Sets a parameter from a plain value; the value is clamped into the range before it is
// normalised, so a value above the range end lands at 1.
bool apply (juce::AudioProcessor& processor, const clapscenario::Change& change)
{
    auto* parameter = findParameter (processor, change.id);

    if (parameter == nullptr)
    {
        std::cerr << "no parameter " << change.id << "\n";
        return false;
    }

    const auto& range = parameter->getNormalisableRange();
    const auto normalised = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) change.plainValue));

    // An unchanged value is not set again, so no needless host notification is sent.
    if (parameter->getValue() != normalised)
        parameter->setValueNotifyingHost (normalised);

    return true;
}

// Settings go in before prepareToPlay, and each block's changes go in before that block is
// processed, whatever frame inside the block they carry; returns 0 on success and 1 on any
// failure.
int render (const clapscenario::Scenario& scenario, const juce::File& outputFile)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto channels = scenario.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);

    // A processor that refuses the mono or stereo layout fails the render.
    if (! processor->setBusesLayout (layout))
        return 1;

    for (const auto& setting : scenario.settings)
        if (! apply (*processor, setting))
            return 1;

    processor->setRateAndBufferSizeDetails (clapscenario::sampleRate, clapscenario::blockSize);
    processor->prepareToPlay (clapscenario::sampleRate, clapscenario::blockSize);

    const auto numChannels = scenario.numChannels;
    const auto input = clapscenario::makeTestSignal (numChannels);
    clapscenario::Samples output (input.size());
    juce::AudioBuffer<float> buffer (numChannels, clapscenario::blockSize);
    juce::MidiBuffer midi;

    // The last block is 44 frames, because 96300 frames leave 44 after 188 blocks of 512.
    for (int start = 0; start < clapscenario::numFrames; start += clapscenario::blockSize)
    {
        const auto length = std::min (clapscenario::blockSize, clapscenario::numFrames - start);

        for (const auto& change : scenario.automation)
            if (change.frame >= start && change.frame < start + length)
                if (! apply (*processor, change))
                    return 1;

        // Shrinks the buffer for the short last block without reallocating; the channel data is
        // overwritten below anyway.
        buffer.setSize (numChannels, length, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample (channel, i, input[(size_t) ((start + i) * numChannels + channel)]);

        processor->processBlock (buffer, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                output[(size_t) ((start + i) * numChannels + channel)] = buffer.getSample (channel, i);
    }

    processor->releaseResources();
    // The caller has already made the output file, so it is removed and then written whole as raw
    // floats.
    outputFile.deleteFile();
    return outputFile.replaceWithData (output.data(), output.size() * sizeof (float)) ? 0 : 1;
}
} // namespace

// Exit status 2 means bad arguments or an unknown scenario, 1 a failed render, 0 success.
int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;

    if (argc != 3)
    {
        std::cerr << "usage: TorvanelClapReferenceRenderer <scenario> <output file>\n";
        return 2;
    }

    const auto* scenario = clapscenario::findScenario (argv[1]);

    if (scenario == nullptr)
    {
        std::cerr << "unknown scenario " << argv[1] << "\n";
        return 2;
    }

    // JUCE is set up only once the arguments are checked, and stays set up until render returns.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative output path resolves against the working directory.
    return render (*scenario, juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
}
