/*
 * Finds the built bundle through a build-time path and has JUCE's VST3 format list the types in
 * its module, requiring exactly one. It then creates an instance from that description at the
 * given rate and block size. load goes through describe, so every failure leaves a message in the
 * caller's string.
 */
#include "HostedPlugin.h"

namespace hostedplugin
{
juce::File getBuiltBundle()
{
    return juce::File (TORVANEL_VST3_BUNDLE_PATH);
}

std::unique_ptr<juce::PluginDescription> describe (juce::String& error)
{
    const auto bundle = getBuiltBundle();

    if (! bundle.isDirectory())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // Types are listed from the module path, not from the bundle folder tested above.
    format.findAllTypesForFile (types, TORVANEL_VST3_MODULE_PATH);

    if (types.size() != 1)
    {
        error = "expected one plug-in type in the module, found " + juce::String (types.size());
        return nullptr;
    }

    // removeAndReturn takes the description out of the OwnedArray, so the unique_ptr becomes its
    // only owner.
    return std::unique_ptr<juce::PluginDescription> (types.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::String& error, double sampleRate, int blockSize)
{
    const auto description = describe (error);

    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    // Ensures that a null result always comes with some error text.
    if (instance == nullptr && error.isEmpty())
        error = "the module created no instance";

    return instance;
}
} // namespace hostedplugin
