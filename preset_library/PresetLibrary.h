#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The processor's memory of presets: the current preset's name, the default state and a
    clean snapshot for the modified mark; loads factory presets, saves and loads user preset
    files below the per-user presets folder. Message thread only.
*/
class PresetLibrary
{
public:
    explicit PresetLibrary (juce::AudioProcessorValueTreeState& parameterStateToUse);

    /** The clean snapshot becomes a copy of the current parameter tree. */
    void markClean();

    /** True when the parameters differ from the last load, save or restore. */
    bool isModified();

    /** Loads a built-in preset by its exact name; false (and nothing changes) for any other name. */
    bool loadFactoryPreset (const juce::String& name);

    /** The built-in first preset, even when a user file stands in for it. */
    void loadInitPreset();

    /** An empty name means the default preset; the current state becomes the clean snapshot. */
    void setCurrentPresetName (const juce::String& name);

    /** Writes the parameters to the file of the trimmed name; that name becomes current and
        clean. When no file could be written (a blank name, one leading outside the presets
        folder, one the file system refuses, no room), nothing changes and it returns false. */
    bool saveUserPreset (const juce::String& name);

    /** Loads the user file of that name, else the factory preset of that name, else nothing. */
    void loadPreset (const juce::String& name);

    /** The four factory names, then every user preset file once. Read afresh from disk; see
        PresetFolderScan for the order and PresetNameCache for asking often. */
    static juce::StringArray getPresetNames();

    /** A name without its "Factory/" part and without a leading two-digit number and blank. */
    static juce::String getDisplayName (const juce::String& name);

    /** "Presets" inside "Torvanel" inside the per-user application-data folder. */
    static juce::File getPresetsFolder();

    /** The preset's file: its name plus ".xml" below the presets folder, "/" separating folders. */
    static juce::File getPresetFile (const juce::String& name);

private:
    /** Names restored from saved state can be any text: only files inside the presets
        folder are ever read or written. */
    static bool isInsidePresetsFolder (const juce::File& file);

    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree defaultState;
    juce::ValueTree cleanState;

public:
    juce::String currentPresetName;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
