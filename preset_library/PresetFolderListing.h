#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/**
    The file system's view of the presets folders, read without the framework's directory
    iterator: file names come from outside and may not be valid Unicode, and the framework
    turns them into strings unchecked. Platform parts: PresetFolderListing_Linux.cpp and
    PresetFolderListing_Windows.cpp.
*/
namespace preset_folder_listing
{
/** Tells two folders apart: device and inode, or volume and file index. */
using FolderIdentity = std::array<std::uint64_t, 2>;

/** What the file system keeps about a folder that changes when an entry in it is added,
    removed or renamed, or when another folder takes its place. Links are followed. */
struct FolderStamp
{
    bool isFolder = false;
    FolderIdentity identity {};
    std::array<std::int64_t, 4> times {};

    bool operator== (const FolderStamp& other) const
    {
        return isFolder == other.isFolder && identity == other.identity && times == other.times;
    }

    bool operator!= (const FolderStamp& other) const { return ! operator== (other); }
};

/** The stamp of the folder at that path; isFolder is false when no folder is there. */
FolderStamp readFolderStamp (const juce::File& folder);

/** True when the stamp's times lie so close to now that a further change could fall into the
    same tick of the file system's clock and leave the stamp as it is. */
bool isTooRecentToTrust (const FolderStamp& stamp);

struct FolderEntry
{
    juce::String name;
    bool isFolder = false;  // as the framework decides it: the link's target on Linux, the entry itself on Windows
    bool isLink = false;

    bool operator== (const FolderEntry& other) const
    {
        return name == other.name && isFolder == other.isFolder && isLink == other.isLink;
    }

    bool operator!= (const FolderEntry& other) const { return ! operator== (other); }
};

struct FolderContents
{
    FolderIdentity identity {};
    std::vector<FolderEntry> entries;

    bool operator== (const FolderContents& other) const { return identity == other.identity && entries == other.entries; }
    bool operator!= (const FolderContents& other) const { return ! operator== (other); }
};

/** True when a regular file is at that path (links followed): something to read a preset
    from. A named pipe there would block the reader until someone writes to it. */
bool isRegularFile (const juce::File& file);

/** The folder's entries in the file system's order, "." and ".." included. An entry whose
    name is not valid Unicode is left out: no preset name can lead to it. Nothing when the
    folder cannot be read. */
std::optional<FolderContents> readFolder (const juce::File& folder);
} // namespace preset_folder_listing
