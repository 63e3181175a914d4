// The built VST3 module as a host sees it, loaded through JUCE's own VST3 hosting.

#include "HostedPlugin.h"
#include "ReferenceSignal.h"

#include "support/SameBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <ostream>

namespace hostrender
{
// GoogleTest finds this printer by argument-dependent lookup, so parameterised test output names
// the scenario instead of dumping its bytes.
void PrintTo (const Scenario& scenario, std::ostream* os) { *os << scenario.name; }
} // namespace hostrender

namespace
{
using hostrender::Samples;

// Packs the first character into the top byte. For example, "byps" gives 0x62797073. The cast
// through unsigned char keeps bytes above 127 from spreading sign bits.
juce::uint32 fourCharCode (const char (&code)[5])
{
    return ((juce::uint32) (unsigned char) code[0] << 24) | ((juce::uint32) (unsigned char) code[1] << 16)
         | ((juce::uint32) (unsigned char) code[2] << 8) | (juce::uint32) (unsigned char) code[3];
}

// The host-side VST3 parameter number, which host projects store: JUCE's wrapper derives
// it from the text identifier's hash with the top bit cleared.
juce::String vst3ParameterId (const char* textId)
{
    // The masked hash is written as decimal text, the form in which it is compared with
    // getParameterID.
    return juce::String ((juce::uint32) juce::String (textId).hashCode() & 0x7fffffffu);
}

// One input bus and one output bus, matching the module's single pair.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

// ADD_FAILURE does not stop the test, so each caller must still assert on null.
std::unique_ptr<juce::AudioPluginInstance> loadOrReport()
{
    juce::String error;
    auto instance = hostedplugin::load (error);

    if (instance == nullptr)
        ADD_FAILURE() << "loading " << hostedplugin::getBuiltBundle().getFullPathName() << " failed: " << error;

    return instance;
}

// Linear scan that skips parameters not exposed as hosted ones; returns null when no ID matches.
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& instance, const char* textId)
{
    const auto wanted = vst3ParameterId (textId);

    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == wanted)
                return parameter;

    return nullptr;
}

// Runs the reference renderer once per scenario; later requests reuse its output.
std::optional<Samples> renderWithProcessorDirectly (const hostrender::Scenario& scenario)
{
    // Lives for the whole process and is keyed by scenario name. A failed render returns before
    // insertion, so it is never cached.
    static std::map<juce::String, Samples> cache;

    if (const auto found = cache.find (scenario.name); found != cache.end())
        return found->second;

    juce::TemporaryFile outputFile (".raw");
    juce::ChildProcess renderer;

    // The renderer is given the scenario name and the path to write its raw floats to.
    if (! renderer.start (juce::StringArray { TORVANEL_REFERENCE_RENDERER_PATH, scenario.name,
                                              outputFile.getFile().getFullPathName() }))
    {
        ADD_FAILURE() << "cannot start " << TORVANEL_REFERENCE_RENDERER_PATH;
        return std::nullopt;
    }

    // The output is read first, so the log is at hand for the failure message.
    const auto log = renderer.readAllProcessOutput();
    renderer.waitForProcessToFinish (60000);

    if (const auto exitCode = renderer.getExitCode(); exitCode != 0)
    {
        ADD_FAILURE() << "reference renderer exited with " << exitCode << ": " << log;
        return std::nullopt;
    }

    juce::MemoryBlock data;
    outputFile.getFile().loadFileAsData (data);
    // Any leftover bytes are dropped. A 10-byte file gives two floats, and only 8 bytes are
    // copied.
    Samples samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
    // Stores the samples under the name and returns a copy.
    return cache[scenario.name] = samples;
}

// The texts are what the host shows at the default, at normalised 0 and at normalised 1.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    bool isSwitch;
    float defaultValue; // normalised
    const char* defaultText;
    const char* minimumText;
    const char* maximumText;
};

// Row order must match the module's parameter order, since the test indexes both from 0 to 9. For
// output, the range -18 to 12 dB puts the default 0.6 at 0.6 * 30 - 18 = 0 dB, shown as "0.0".
const ExpectedParameter expectedParameters[] {
    { "sub",        "Depth",       "",   false, 0.45f, "0.450", "0.000", "1.000" },
    { "body",       "Weight",      "",   false, 0.35f, "0.350", "0.000", "1.000" },
    { "bite",       "Bite",        "",   false, 0.2f,  "0.200", "0.000", "1.000" },
    { "movement",   "Movement",    "",   false, 0.15f, "0.150", "0.000", "1.000" },
    { "monoLows",   "Mono lows",   "",   true,  1.0f,  "On",    "Off",   "On"    },
    { "follow",     "Follow",      "",   true,  1.0f,  "On",    "Off",   "On"    },
    { "drive",      "Drive",       "",   true,  0.0f,  "Off",   "Off",   "On"    },
    { "killTrench", "Kill trench", "",   true,  0.0f,  "Off",   "Off",   "On"    },
    { "mix",        "Mix",         "",   false, 1.0f,  "1.000", "0.000", "1.000" },
    { "output",     "Output",      "dB", false, 0.6f,  "0.0",   "-18.0", "12.0"  },
};
} // namespace

TEST (HostedModule, DescribesItselfAsAStereoEffect)
{
    juce::String error;
    const auto description = hostedplugin::describe (error);
    ASSERT_NE (description, nullptr) << error;

    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "Torvanel");
    EXPECT_EQ (description->manufacturerName, "Quillmar Audio");
    EXPECT_EQ (description->version, "0.9.0");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);

    // Host projects find the plug-in by its class ID, which JUCE builds from two fixed words
    // and the maker and plug-in codes; the description carries JUCE's hash of it.
    juce::uint32 classIdHash = 0;

    // Unsigned arithmetic wraps modulo 2^32, and the cast to int below compares the result with
    // the signed uniqueId.
    for (auto word : { 0xABCDEF01u, 0x9182FAEBu, fourCharCode ("Qlmr"), fourCharCode ("Tvnl") })
        classIdHash = classIdHash * 31 + word;

    EXPECT_EQ (description->uniqueId, (int) classIdHash);

    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Torvanel");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());

    // Latency and tail are read only after preparing, when the module has settled its
    // configuration.
    instance->prepareToPlay (48000.0, 512);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    instance->releaseResources();
}

TEST (HostedModule, ExposesTheTenParametersThenTheWrappersBypass)
{
    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);

    const auto& parameters = instance->getParameters();
    // Ten parameters in table order, then the bypass parameter added by the wrapper as the
    // eleventh.
    ASSERT_EQ (parameters.size(), 11);

    for (int index = 0; index < 10; ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), vst3ParameterId (expected.id));
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_TRUE (parameter->isAutomatable());
        // EXPECT_FLOAT_EQ allows a difference of four units in the last place.
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), expected.defaultValue);
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        // Text at normalised 0 and 1 shows the two ends of each range.
        EXPECT_EQ (parameter->getText (0.0f, 100), expected.minimumText);
        EXPECT_EQ (parameter->getText (1.0f, 100), expected.maximumText);

        // Switches are two-state for the host; the others are continuous.
        EXPECT_EQ (parameter->isDiscrete(), expected.isSwitch);

        // Only switches state a step count; continuous parameters are left unchecked here.
        if (expected.isSwitch)
        {
            EXPECT_EQ (parameter->getNumSteps(), 2);
        }
    }

    auto* bypass = instance->getBypassParameter();
    // Must be the same object as the last entry, not merely an equal one.
    ASSERT_EQ (bypass, parameters[10]);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // Unlike the others, the bypass ID is the four-character code in decimal, not a hash.
    EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter&> (*bypass).getParameterID(),
               juce::String (fourCharCode ("byps")));
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (bypass->getNumSteps(), 2);
}

TEST (HostedModule, ParametersMapTextToValueOverTheirRange)
{
    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);

    struct Case
    {
        const char* id;
        const char* text;
        float normalised;
    };

    // With output's range of 30 dB from -18, "3.0" maps to (3 + 18) / 30 = 0.7.
    const Case cases[] {
        { "output", "-18.0", 0.0f }, { "output", "3.0", 0.7f }, { "output", "12.0", 1.0f },
        { "sub", "0.25", 0.25f }, { "drive", "On", 1.0f }, { "drive", "Off", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* parameter = findHostedParameter (*instance, c.id);
        ASSERT_NE (parameter, nullptr);
        // Allows a tolerance of 1e-6 for rounding in the text-to-value mapping.
        EXPECT_NEAR (parameter->getValueForText (c.text), c.normalised, 1.0e-6f);
    }
}

TEST (HostedModule, AcceptsOnlyMatchingMonoOrStereoBuses)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    {
        auto instance = loadOrReport();
        ASSERT_NE (instance, nullptr);
        // A fresh instance starts as stereo to stereo, with these bus names.
        EXPECT_EQ (instance->getBusesLayout(), makeLayout (stereo, stereo));
        EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    }

    struct Case
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool accepted;
    };

    const Case cases[] {
        { "stereo to stereo", stereo, stereo, true },
        { "mono to mono", mono, mono, true },
        { "mono to stereo", mono, stereo, false },
        { "stereo to mono", stereo, mono, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh instance so that a layout accepted earlier cannot carry over.
        auto instance = loadOrReport();
        ASSERT_NE (instance, nullptr);

        const auto requested = makeLayout (c.input, c.output);
        EXPECT_EQ (instance->checkBusesLayoutSupported (requested), c.accepted);
        EXPECT_EQ (instance->setBusesLayout (requested), c.accepted);
        // A refused layout must leave the default in place.
        EXPECT_EQ (instance->getBusesLayout(), c.accepted ? requested : makeLayout (stereo, stereo));
    }
}

// Empty fixture, needed only so that TEST_P can take a Scenario parameter.
class HostedProcessing : public ::testing::TestWithParam<hostrender::Scenario>
{
};

TEST_P (HostedProcessing, MatchesTheProcessorDrivenDirectlyBitForBit)
{
    const auto& scenario = GetParam();
    const auto reference = renderWithProcessorDirectly (scenario);
    ASSERT_TRUE (reference.has_value());

    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);

    const auto channels = hostrender::getChannelSet (scenario);
    // The layout is set before prepareToPlay, so the module prepares for the scenario's channel
    // count.
    ASSERT_TRUE (instance->setBusesLayout (makeLayout (channels, channels)));
    instance->prepareToPlay (hostrender::sampleRate, hostrender::blockSize);

    for (const auto& setting : scenario.settings)
    {
        auto* parameter = findHostedParameter (*instance, setting.id);
        ASSERT_NE (parameter, nullptr) << setting.id;
        // Values are given normalised, after preparing and before any block runs.
        parameter->setValue (setting.normalisedValue);
    }

    const auto input = hostrender::makeTestSignal (scenario.numChannels);
    const auto output = hostrender::renderInBlocks (*instance, input, scenario.numChannels);
    instance->releaseResources();

    EXPECT_TRUE (sameBits (output, *reference, scenario.numChannels));
    // Guards against a module that leaves the signal unchanged, which would then be compared only
    // against the reference.
    EXPECT_FALSE (sameBits (output, input, scenario.numChannels)) << "the module left the signal as it was";
}

// Each test takes the scenario's name, so names must be unique and consist only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Scenarios,
                          HostedProcessing,
                          ::testing::ValuesIn (hostrender::getScenarios()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HostedBypass, PassesTheInputThroughAndLeavesTheEngineUntouched)
{
    // The instance keeps default parameters and stereo buses, which matches this scenario.
    const auto& scenario = *hostrender::findScenario ("StereoDefaults");
    const auto reference = renderWithProcessorDirectly (scenario);
    ASSERT_TRUE (reference.has_value());

    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (hostrender::sampleRate, hostrender::blockSize);

    const auto input = hostrender::makeTestSignal (2);
    // While bypassed, the output must equal the input bit for bit.
    instance->getBypassParameter()->setValue (1.0f);
    EXPECT_TRUE (sameBits (hostrender::renderInBlocks (*instance, input, 2), input, 2));

    // The engine never ran while bypassed, so it starts from its prepared state.
    instance->getBypassParameter()->setValue (0.0f);
    // The same input is rendered again from the start, so it matches only if the bypassed pass
    // left no state behind.
    EXPECT_TRUE (sameBits (hostrender::renderInBlocks (*instance, input, 2), *reference, 2));
    instance->releaseResources();
}
