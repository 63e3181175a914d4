// Saved state as a VST3 host keeps it: the host's own wrapper around the component state,
// which holds the plug-in's blob followed by the JUCE wrapper's private trailer.

#include "HostedPlugin.h"

#include "fuzz/HangWatchdog.h"
#include "support/HangingXmlTexts.h"
#include "support/LargeStateDocuments.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadOrReport()
{
    juce::String error;
    auto instance = hostedplugin::load (error);

    if (instance == nullptr)
        ADD_FAILURE() << "loading the built VST3 module failed: " << error;

    return instance;
}

std::map<juce::String, float> valuesByName (juce::AudioPluginInstance& instance)
{
    std::map<juce::String, float> values;
    for (auto* parameter : instance.getParameters())
        values[parameter->getName (64)] = parameter->getValue();
    return values;
}

/** The plug-in's own part of a host state: the component state's first blob. */
struct ComponentState
{
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::MemoryBlock component;

    static ComponentState from (const juce::MemoryBlock& hostState)
    {
        ComponentState state;
        state.hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (state.hostXml != nullptr)
            if (auto* element = state.hostXml->getChildByName ("IComponent"))
                state.component.fromBase64Encoding (element->getAllSubText());

        return state;
    }

    size_t blobSize() const
    {
        return component.getSize() < 8 ? 0 : juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4) + 9;
    }

    std::unique_ptr<juce::XmlElement> pluginXml() const
    {
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) blobSize());
    }

    /** The host state with the plug-in's blob replaced, the wrapper's trailer kept. */
    juce::MemoryBlock withPluginXml (const juce::XmlElement& xml) const
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        return withPluginBlob (blob);
    }

    juce::MemoryBlock withPluginBlob (const juce::MemoryBlock& blob) const
    {
        auto newComponent = blob;
        newComponent.append (static_cast<const char*> (component.getData()) + blobSize(), component.getSize() - blobSize());

        juce::XmlElement newHostXml (*hostXml);
        newHostXml.getChildByName ("IComponent")->deleteAllTextElements();
        newHostXml.getChildByName ("IComponent")->addTextElement (newComponent.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (newHostXml, result);
        return result;
    }
};
} // namespace

TEST (HostedState, CarriesTheBlobWithItsPresetNameInsideTheComponentState)
{
    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    const auto state = ComponentState::from (hostState);
    ASSERT_GT (state.blobSize(), 9u);
    ASSERT_LE (state.blobSize(), state.component.getSize());
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (state.component.getData()), 4), "VC2!");

    const auto xml = state.pluginXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Torvanel");
    EXPECT_EQ (xml->getStringAttribute ("currentPreset"), "Factory/01 Deep Foundation");
    EXPECT_EQ (xml->getNumChildElements(), 10);
}

TEST (HostedState, RestoresParametersAndPresetNameInAnotherInstance)
{
    auto original = loadOrReport();
    ASSERT_NE (original, nullptr);

    // Move every parameter of the plug-in's own to the far end from its default; the ends
    // are legal values of every parameter, switches included.
    auto& parameters = original->getParameters();
    ASSERT_EQ (parameters.size(), 11);
    for (int index = 0; index < 10; ++index)
        parameters[index]->setValueNotifyingHost (parameters[index]->getDefaultValue() > 0.5f ? 0.0f : 1.0f);

    juce::MemoryBlock hostState;
    original->getStateInformation (hostState);
    auto state = ComponentState::from (hostState);
    auto pluginXml = state.pluginXml();
    ASSERT_NE (pluginXml, nullptr);

    // A user preset name, as the preset library would have set it.
    pluginXml->setAttribute ("currentPreset", "Live/Warm & deep");
    const auto edited = state.withPluginXml (*pluginXml);

    auto restored = loadOrReport();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (edited.getData(), (int) edited.getSize());

    EXPECT_EQ (valuesByName (*restored), valuesByName (*original));

    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    const auto restoredXml = ComponentState::from (restoredState).pluginXml();
    ASSERT_NE (restoredXml, nullptr);
    EXPECT_EQ (restoredXml->getStringAttribute ("currentPreset"), "Live/Warm & deep");

    for (auto* child : pluginXml->getChildIterator())
        EXPECT_EQ (restoredXml->getChildByAttribute ("id", child->getStringAttribute ("id"))->getDoubleAttribute ("value"),
                   child->getDoubleAttribute ("value"))
            << child->getStringAttribute ("id");
}

// The texts would freeze the host inside setStateInformation if they reached JUCE's parser.
TEST (HostedState, RefusesTextsThatWouldHangTheFrameworksParser)
{
    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);
    instance->getParameters()[0]->setValueNotifyingHost (0.9f);

    // The host's copies of the values are those a restore gives.
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    const auto state = ComponentState::from (hostState);
    const auto values = valuesByName (*instance);

    for (const auto* text : hangingXmlTexts)
    {
        const auto blob = wrapTextInStateBlob (text);
        const auto edited = state.withPluginBlob (juce::MemoryBlock (blob.data(), blob.size()));
        instance->setStateInformation (edited.getData(), (int) edited.getSize());
        EXPECT_EQ (valuesByName (*instance), values) << text;
    }

    juce::MemoryBlock after;
    instance->getStateInformation (after);
    EXPECT_EQ (ComponentState::from (after).component, state.component) << "the plug-in's state is unchanged";
}

// Read or refused in time that grows with their length; a hang aborts the test. The module
// reads no more of a state than the longest text the processor reads in its blob (header,
// text, closing zero byte) and the wrapper's trailer: a longer one is refused, whatever the
// blob's text.
TEST (HostedState, LargeBlobsAreRestoredOrRefusedPromptly)
{
    auto instance = loadOrReport();
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    const auto state = ComponentState::from (hostState);
    const auto values = valuesByName (*instance);
    const auto largestState = UntrustedXmlLimits::maximumStateBlobBytes + (state.component.getSize() - state.blobSize());
    HangWatchdog watchdog;

    // The host's own reading of the 85 MB state that carries 64 MB (XML, base64) takes most of
    // the watchdog's time under Wine and under the address sanitizer, while the module reads no
    // more of it than of any blob beyond the limit; there the other such blobs stand in, and
    // the raw host's endless streams test how far the module reads.
    const auto isWindows = (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0;
   #if TORVANEL_FUZZ_HAS_SANITIZER
    constexpr auto isSanitized = true;
   #else
    constexpr auto isSanitized = false;
   #endif

    for (const auto& blob : largestate::makeBlobs (! isWindows && ! isSanitized))
    {
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        const auto edited = state.withPluginBlob (juce::MemoryBlock (blob.bytes.data(), blob.bytes.size()));

        watchdog.begin (blob.bytes.data(), blob.bytes.size(), "restoring " + blob.what);
        instance->setStateInformation (edited.getData(), (int) edited.getSize());
        watchdog.end();

        if (blob.isAccepted && blob.bytes.size() + state.component.getSize() - state.blobSize() <= largestState)
        {
            EXPECT_NEAR (valuesByName (*instance)["Mix"], largestate::acceptedMix, 1.0e-6f) << blob.what;
        }
        else
        {
            EXPECT_EQ (valuesByName (*instance), values) << blob.what;
            juce::MemoryBlock after;
            instance->getStateInformation (after);
            EXPECT_EQ (ComponentState::from (after).component, state.component) << blob.what << ": the plug-in's state is unchanged";
        }
    }
}
