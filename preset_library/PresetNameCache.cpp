/*
 * Caches a folder scan and the last name lookup, redoing each only when the scan reports it is not
 * current or the name changes.
 */
#include "PresetNameCache.h"

#include "PresetLibrary.h"

const juce::StringArray& PresetNameCache::getPresetNames()
{
    if (! scan.has_value() || ! scan->isCurrent())
    {
        scan.emplace (PresetLibrary::getPresetsFolder());
        // A fresh scan may reorder the names.
        lastIndex.reset();
    }

    return scan->getNames();
}

int PresetNameCache::indexOf (const juce::String& name)
{
    const auto& names = getPresetNames();

    if (! lastIndex.has_value() || name != lastNameLookedUp)
    {
        lastNameLookedUp = name;
        lastIndex = names.indexOf (name);
    }

    return *lastIndex;
}
