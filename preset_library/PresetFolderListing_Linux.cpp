#include "PresetFolderListing.h"

#include "audio_engine/UntrustedText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace preset_folder_listing
{
namespace
{
// Two seconds cover the coarsest clocks (FAT); ext4 and tmpfs tick every few milliseconds.
constexpr std::int64_t untrustedSeconds = 2;

bool isFolderFollowingLinks (int folderDescriptor, const char* name)
{
    struct stat info {};
    return ::fstatat (folderDescriptor, name, &info, 0) == 0 && S_ISDIR (info.st_mode);
}

/** DIR* owned, closed when it goes. */
struct OpenFolder
{
    explicit OpenFolder (const char* path) : handle (::opendir (path)) {}
    ~OpenFolder() { if (handle != nullptr) ::closedir (handle); }

    OpenFolder (const OpenFolder&) = delete;
    OpenFolder& operator= (const OpenFolder&) = delete;

    DIR* handle;
};
} // namespace

FolderStamp readFolderStamp (const juce::File& folder)
{
    struct stat info {};

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return {};

    // The status-change time moves with every change, and no one can set it back.
    return { true,
             { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino },
             { (std::int64_t) info.st_mtim.tv_sec, (std::int64_t) info.st_mtim.tv_nsec,
               (std::int64_t) info.st_ctim.tv_sec, (std::int64_t) info.st_ctim.tv_nsec } };
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isTooRecentToTrust (const FolderStamp& stamp)
{
    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);

    // Seconds only, compared without arithmetic on them: a time set by hand can be anything.
    const auto isNearNow = [&now] (std::int64_t seconds)
    {
        return seconds >= (std::int64_t) now.tv_sec - untrustedSeconds
            && seconds <= (std::int64_t) now.tv_sec + untrustedSeconds;
    };

    // A change sets both times to the clock's present tick: only where both lie near it
    // could they come out as they were.
    return isNearNow (stamp.times[0]) && isNearNow (stamp.times[2]);
}

std::optional<FolderContents> readFolder (const juce::File& folder)
{
    OpenFolder open (folder.getFullPathName().toRawUTF8());

    if (open.handle == nullptr)
        return std::nullopt;

    const auto descriptor = ::dirfd (open.handle);
    struct stat info {};

    if (::fstat (descriptor, &info) != 0)
        return std::nullopt;

    FolderContents contents;
    contents.identity = { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino };

    while (const auto* entry = ::readdir (open.handle))
    {
        auto name = readUntrustedUtf8 (entry->d_name);

        if (! name.has_value())
            continue;

        auto isLink = entry->d_type == DT_LNK;
        auto isFolder = entry->d_type == DT_DIR;

        // Some file systems leave the type open.
        if (entry->d_type == DT_UNKNOWN)
        {
            struct stat entryInfo {};
            isLink = ::fstatat (descriptor, entry->d_name, &entryInfo, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK (entryInfo.st_mode);
            isFolder = ! isLink && S_ISDIR (entryInfo.st_mode);
        }

        if (isLink)
            isFolder = isFolderFollowingLinks (descriptor, entry->d_name);

        contents.entries.push_back ({ std::move (*name), isFolder, isLink });
    }

    return contents;
}
} // namespace preset_folder_listing
