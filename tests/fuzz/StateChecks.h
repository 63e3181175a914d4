#pragma once

#include "EscapedLiteral.h"

#include "audio_engine/TorvanelAudioProcessor.h"

#include <memory>
#include <optional>
#include <string>

/**
    Feeds untrusted saved state and preset files to one long-lived processor and checks,
    after each, what must hold whatever the input was. Every check returns an empty string
    when it holds and otherwise says what broke, so that the GoogleTest cases and the
    libFuzzer harness can share it. JUCE's XML parser serves as no oracle here: some input
    makes it hang or read out of bounds. Message thread only.
*/
class StateChecker
{
public:
    StateChecker();
    ~StateChecker();

    /** Restores the bytes (sizeInBytes never exceeds the buffer; it may be negative). A blob
        that the caller knows to be cut before the end of its root element must change nothing. */
    std::string restoreAndCheck (const void* data, int sizeInBytes, bool cutBeforeRootEnd = false);

    /** Writes the text into the preset file of the name and loads that name. */
    std::string loadPresetFileAndCheck (const juce::String& name, const void* fileData, size_t fileSize);

    /** Loads the name; only a file inside the presets folder may be read. */
    std::string loadPresetAndCheck (const juce::String& name);

    /** Saves a user preset under the name; the file may only land inside the presets folder. */
    std::string saveUserPresetAndCheck (const juce::String& name);

    /** The preset names and their display forms. */
    std::string checkPresetNames();

    /** Moves a parameter as a knob would, then takes that as the clean state. */
    void setParameterAndMarkClean (int index, float normalisedValue);

    TorvanelAudioProcessor& getProcessor() { return *processor; }

private:
    std::string checkAfterChange (bool mayHaveChanged, std::optional<juce::String> expectedName);
    std::string checkParameters (TorvanelAudioProcessor&) const;
    std::string checkProcessing();
    std::string checkRoundTrip();

    std::unique_ptr<TorvanelAudioProcessor> processor, mirror;
    juce::MemoryBlock lastBlob, blob;
    juce::AudioBuffer<float> audio;
};
