/*
 * Runs the effect: parameters come from createParameterLayout with the ParameterText readers, and
 * each audio block copies their raw values into EngineSettings. The block passes the analysis tap
 * before and after the engine, then updates the meter levels. Saved state is the parameter tree as
 * XML with the current preset name added as a property. Restoring reads the blob with
 * readStateBlob, which parses it as untrusted input, strips that property and installs the rest
 * through replaceParameterState.
 */
#include "TorvanelAudioProcessor.h"

#include "ParameterState.h"
#include "ParameterText.h"
#include "UntrustedXml.h"

#include "editor/TorvanelAudioProcessorEditor.h"
#include "preset_library/FactoryPresets.h"

#include <cmath>

namespace
{
// Floor for gainToDecibels: a gain of 0, or any gain at or below -100 dB, is reported as -100.
constexpr float silenceDb = -100.0f;
// Meter smoothing time constant; at 48 kHz it spans 7680 samples.
constexpr float meterTimeConstantSeconds = 0.16f;
const juce::Identifier currentPresetProperty ("currentPreset");

float toDecibels (float gain)
{
    return juce::Decibels::gainToDecibels (gain, silenceDb);
}

// A switch's raw value is 0 or 1; anything above the middle counts as on.
bool isOn (const std::atomic<float>* rawValue)
{
    return rawValue->load() > 0.5f;
}

/** The framework's XML-in-binary reading (magic, length field, text up to the first zero
    byte), but with the text parsed as untrusted input: a host may hand over anything. */
std::unique_ptr<juce::XmlElement> readStateBlob (const void* data, int sizeInBytes)
{
    // The first four bytes must hold the value copyXmlToBinary writes, read little-endian so the
    // check does not depend on the machine's byte order.
    constexpr juce::uint32 magic = 0x21324356;

    // Eight header bytes (magic, then length) are required, and more than eight so that at least
    // one byte of text follows.
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // A stored length with its top bit set turns negative through the int cast and is refused
    // below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // The text is bounded by both the stored length and the bytes actually given: a length of 500
    // in a 100-byte blob reads at most 92 bytes, and parsing also stops at the first zero byte.
    return parseUntrustedXml (static_cast<const char*> (data) + 8, (size_t) std::min (sizeInBytes - 8, length));
}
} // namespace

// Stereo in and out is the default layout; isBusesLayoutSupported also accepts mono to mono.
TorvanelAudioProcessor::TorvanelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Torvanel", createParameterLayout()),
      presetLibrary (parameterState)
{
}

TorvanelAudioProcessor::~TorvanelAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TorvanelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Each fraction parameter runs from 0 to 1 in steps of 0.001 with version 1 IDs, and those IDs
    // key saved state and presets.
    const auto addFraction = [&layout] (const char* id, const char* name, float defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f),
                                                                 defaultValue,
                                                                 withSafeTextReading (juce::AudioParameterFloatAttributes())));
    };

    const auto addSwitch = [&layout] (const char* id, const char* name, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue,
                                                                withSafeTextReading (juce::AudioParameterBoolAttributes())));
    };

    addFraction ("sub", "Depth", 0.45f);
    addFraction ("body", "Weight", 0.35f);
    addFraction ("bite", "Bite", 0.2f);
    addFraction ("movement", "Movement", 0.15f);
    addSwitch ("monoLows", "Mono lows", true);
    addSwitch ("follow", "Follow", true);
    addSwitch ("drive", "Drive", false);
    addSwitch ("killTrench", "Kill trench", false);
    addFraction ("mix", "Mix", 1.0f);
    // Output is the one continuous parameter outside 0 to 1: -18 to +12 dB in 0.1 dB steps,
    // default 0, and its raw value goes to the engine as dB.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                             juce::NormalisableRange<float> (-18.0f, 12.0f, 0.1f),
                                                             0.0f,
                                                             withSafeTextReading (juce::AudioParameterFloatAttributes().withLabel ("dB"))));
    return layout;
}

const juce::String TorvanelAudioProcessor::getName() const { return "Torvanel"; }

void TorvanelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
}

void TorvanelAudioProcessor::releaseResources()
{
    engine.reset();
}

void TorvanelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Raw values are read at the start of every block, so a change reaches the engine at the next
    // block boundary.
    EngineSettings settings;
    settings.depth      = parameterState.getRawParameterValue ("sub")->load();
    settings.weight     = parameterState.getRawParameterValue ("body")->load();
    settings.bite       = parameterState.getRawParameterValue ("bite")->load();
    settings.movement   = parameterState.getRawParameterValue ("movement")->load();
    settings.monoLows   = isOn (parameterState.getRawParameterValue ("monoLows"));
    settings.follow     = isOn (parameterState.getRawParameterValue ("follow"));
    settings.drive      = isOn (parameterState.getRawParameterValue ("drive"));
    settings.killTrench = isOn (parameterState.getRawParameterValue ("killTrench"));
    settings.mix        = parameterState.getRawParameterValue ("mix")->load();
    settings.outputDb   = parameterState.getRawParameterValue ("output")->load();

    // The engine rewrites the buffer in place, so the input must be pushed before process and the
    // output after it.
    analysisTap.pushInput (buffer);
    engine.process (buffer, settings);
    analysisTap.pushOutput (buffer);

    const auto numSamples = buffer.getNumSamples();

    // Both channel slots are updated whatever the bus layout.
    for (int channel = 0; channel < 2; ++channel)
    {
        smoothMeterLevel (meterLevels.inputLevel[channel], engine.getInputRms (channel), numSamples);
        smoothMeterLevel (meterLevels.outputLevel[channel], engine.getOutputRms (channel), numSamples);
        // Peaks are stored as they are, while RMS levels pass through the per-block smoothing.
        meterLevels.inputPeak[channel].store (toDecibels (engine.getInputPeak (channel)), std::memory_order_relaxed);
        meterLevels.outputPeak[channel].store (toDecibels (engine.getOutputPeak (channel)), std::memory_order_relaxed);
    }
}

void TorvanelAudioProcessor::smoothMeterLevel (std::atomic<float>& meterDb, float level, int numSamples)
{
    // One pole per block over the block's length, so the time constant is block-size independent.
    const auto target = toDecibels (level);
    // For a 512-sample block at 48 kHz the coefficient is exp(-512/7680) ≈ 0.936, so the meter
    // moves about 6.4% of the way to the target each block, and twice as far per block with blocks
    // twice as long.
    const auto coefficient = std::exp (-(float) numSamples / ((float) getSampleRate() * meterTimeConstantSeconds));
    // Only the audio thread writes, so a separate load and store lose nothing.
    const auto previous = meterDb.load (std::memory_order_relaxed);
    meterDb.store (target + (previous - target) * coefficient, std::memory_order_relaxed);
}

double TorvanelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TorvanelAudioProcessor::acceptsMidi() const            { return false; }
bool TorvanelAudioProcessor::producesMidi() const           { return false; }

juce::AudioProcessorEditor* TorvanelAudioProcessor::createEditor()
{
    return new TorvanelAudioProcessorEditor (*this);
}

bool TorvanelAudioProcessor::hasEditor() const                            { return true; }
// A single unnamed program: every program call is answered without effect.
int TorvanelAudioProcessor::getNumPrograms()                              { return 1; }
int TorvanelAudioProcessor::getCurrentProgram()                           { return 0; }
void TorvanelAudioProcessor::setCurrentProgram (int)                      {}
const juce::String TorvanelAudioProcessor::getProgramName (int)           { return {}; }
void TorvanelAudioProcessor::changeProgramName (int, const juce::String&) {}

void TorvanelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The preset name travels with the saved state but never enters the live tree.
    auto state = parameterState.copyState();
    state.setProperty (currentPresetProperty, presetLibrary.currentPresetName, nullptr);

    // When createXml returns null, destData is left as it was.
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TorvanelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The result is dropped, and a blob that cannot be read leaves the current state unchanged.
    restoreState (data, sizeInBytes);
}

bool TorvanelAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = readStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return false;

    auto state = juce::ValueTree::fromXml (*xml);
    // A blob without the property gives defaultPresetName; removing it keeps the name out of the
    // tree installed as parameter state.
    const auto presetName = state.getProperty (currentPresetProperty, defaultPresetName).toString();
    state.removeProperty (currentPresetProperty, nullptr);

    replaceParameterState (parameterState, state);
    presetLibrary.setCurrentPresetName (presetName);
    return true;
}

// Only matching main layouts pass: mono to mono or stereo to stereo, so mono in with stereo out
// returns false.
bool TorvanelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input != output)
        return false;

    if (output == juce::AudioChannelSet::mono())
        return true;

    return output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TorvanelAudioProcessor();
}
