#pragma once

#include "PresetFolderListing.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <optional>
#include <vector>

/**
    One walk through the presets folder: the preset names in the order of the listing, and
    the stamps of every folder it looked into, so that one look per folder tells whether a
    fresh walk would still give the same names.

    The walk is depth first, each sub-folder's presets where the sub-folder is met and the
    file system's order inside a folder. Links to folders are followed, except one that
    leads back to a folder the walk is inside of: such a loop would be walked round and round.
*/
class PresetFolderScan
{
public:
    explicit PresetFolderScan (const juce::File& presetsFolder);

    /** The four factory names, then every user preset file once. */
    const juce::StringArray& getNames() const noexcept { return names; }

    /** True while no folder the walk looked into has changed since: a fresh walk would give
        the same names. One look at each folder's stamp; a folder whose stamp is too recent to
        tell a further change is read again and compared. */
    bool isCurrent() const;

private:
    using FolderIdentity = preset_folder_listing::FolderIdentity;

    struct WatchedPath
    {
        juce::File path;
        preset_folder_listing::FolderStamp stamp;
        std::optional<preset_folder_listing::FolderContents> contents;
    };

    const WatchedPath& watch (const juce::File& path);
    void walk (const juce::File& folder, const juce::String& namePrefix, std::vector<FolderIdentity>& foldersInside);

    juce::StringArray names;
    std::deque<WatchedPath> watchedPaths; // the walk holds on to entries while it adds more

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFolderScan)
};
