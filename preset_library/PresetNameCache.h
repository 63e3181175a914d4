#pragma once

#include "PresetFolderScan.h"

#include <optional>

/**
    The preset names for something that asks many times a second, as the open editor's label
    does: the presets folder is walked afresh only when one of its folders has changed, so
    each call costs one look per folder. Gives exactly what PresetLibrary::getPresetNames()
    would. Message thread only.
*/
class PresetNameCache
{
public:
    const juce::StringArray& getPresetNames();

    /** The name's position in getPresetNames(), -1 when it is not there. */
    int indexOf (const juce::String& name);

private:
    std::optional<PresetFolderScan> scan;

    // A long list is searched again only when it or the name changes.
    juce::String lastNameLookedUp;
    std::optional<int> lastIndex;

    JUCE_LEAK_DETECTOR (PresetNameCache)
};
