#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Loading the built Torvanel.vst3 through JUCE's VST3 hosting. Both functions must run on
    the message thread; on failure they return null and fill in the error. */
namespace hostedplugin
{
juce::File getBuiltBundle();

std::unique_ptr<juce::PluginDescription> describe (juce::String& error);

std::unique_ptr<juce::AudioPluginInstance> load (juce::String& error,
                                                 double sampleRate = 48000.0,
                                                 int blockSize = 512);
} // namespace hostedplugin
