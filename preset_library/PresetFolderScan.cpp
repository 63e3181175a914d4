#include "PresetFolderScan.h"

#include "FactoryPresets.h"

#include <algorithm>
#include <unordered_set>

namespace
{
struct StringHash
{
    std::size_t operator() (const juce::String& text) const noexcept { return (std::size_t) text.hashCode64(); }
};

/** "*.xml" as the framework matches it: in any case where file names ignore case. */
bool hasPresetSuffix (const juce::String& fileName)
{
    return juce::File::areFileNamesCaseSensitive() ? fileName.endsWith (".xml")
                                                   : fileName.endsWithIgnoreCase (".xml");
}
} // namespace

PresetFolderScan::PresetFolderScan (const juce::File& presetsFolder)
{
    for (const auto& preset : factoryPresets)
        names.add (preset.name);

    // Another folder put in the presets folder's place changes the folder around it, even
    // where it brings the old one's times along.
    watch (presetsFolder.getParentDirectory());

    std::vector<FolderIdentity> foldersInside;
    walk (presetsFolder, {}, foldersInside);

    // A file standing in for a factory preset keeps the factory place.
    std::unordered_set<juce::String, StringHash> listed;
    juce::StringArray firstOfEach;

    for (const auto& name : names)
        if (listed.insert (name).second)
            firstOfEach.add (name);

    names = std::move (firstOfEach);
}

bool PresetFolderScan::isCurrent() const
{
    using namespace preset_folder_listing;

    for (const auto& watched : watchedPaths)
    {
        if (readFolderStamp (watched.path) != watched.stamp)
            return false;

        // A change within the same tick of the file system's clock leaves the stamp as it was.
        if (isTooRecentToTrust (watched.stamp) && readFolder (watched.path) != watched.contents)
            return false;
    }

    return true;
}

const PresetFolderScan::WatchedPath& PresetFolderScan::watch (const juce::File& path)
{
    // Stamped before it is read, so that a change while reading shows at the next look.
    auto stamp = preset_folder_listing::readFolderStamp (path);
    watchedPaths.push_back ({ path, stamp, preset_folder_listing::readFolder (path) });
    return watchedPaths.back();
}

void PresetFolderScan::walk (const juce::File& folder, const juce::String& namePrefix, std::vector<FolderIdentity>& foldersInside)
{
    const auto& contents = watch (folder).contents;

    if (! contents.has_value()
        || std::find (foldersInside.begin(), foldersInside.end(), contents->identity) != foldersInside.end())
        return;

    foldersInside.push_back (contents->identity);
    const auto folderPath = folder.getFullPathName() + juce::File::getSeparatorString();

    for (const auto& entry : contents->entries)
    {
        // ".", ".." and any other name of dots only, as the framework's iterator skips them.
        if (entry.name.containsOnly ("."))
            continue;

        // Joined as text: getChildFile would read a leading "~" as the home folder.
        const auto path = juce::File::createFileWithoutCheckingPath (folderPath + entry.name);

        if (entry.isFolder)
        {
            walk (path, namePrefix + entry.name + "/", foldersInside);
            continue;
        }

        // Its target may become a folder without any folder's stamp changing.
        if (entry.isLink)
            watch (path);

        if (hasPresetSuffix (entry.name))
            names.add (namePrefix + entry.name.dropLastCharacters (4));
    }

    foldersInside.pop_back();
}
