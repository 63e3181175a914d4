#include "PresetFolderListing.h"

#include "audio_engine/UntrustedText.h"

#include <windows.h>

namespace preset_folder_listing
{
namespace
{
// In 100 ns units. Two seconds cover the coarsest clocks (FAT); NTFS follows the system
// timer's tick of about 16 ms.
constexpr std::int64_t untrustedFileTime = 20'000'000;

std::int64_t fileTime (const FILETIME& time)
{
    return (std::int64_t) (((std::uint64_t) time.dwHighDateTime << 32) | time.dwLowDateTime);
}

/** A folder's handle for asking about it, following links; shared so that nothing else is held up. */
struct OpenFolder
{
    explicit OpenFolder (const juce::File& folder)
        : handle (::CreateFileW (folder.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
    }

    ~OpenFolder()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }

    OpenFolder (const OpenFolder&) = delete;
    OpenFolder& operator= (const OpenFolder&) = delete;

    std::optional<BY_HANDLE_FILE_INFORMATION> getInformation() const
    {
        BY_HANDLE_FILE_INFORMATION information {};

        if (handle == INVALID_HANDLE_VALUE || ! ::GetFileInformationByHandle (handle, &information))
            return std::nullopt;

        return information;
    }

    HANDLE handle;
};

FolderIdentity identityOf (const BY_HANDLE_FILE_INFORMATION& information)
{
    return { (std::uint64_t) information.dwVolumeSerialNumber,
             ((std::uint64_t) information.nFileIndexHigh << 32) | information.nFileIndexLow };
}

/** FindFirstFileW's handle, closed when it goes. */
struct FolderSearch
{
    explicit FolderSearch (const juce::File& folder)
        : handle (::FindFirstFileW ((folder.getFullPathName() + "\\*").toWideCharPointer(), &found))
    {
    }

    ~FolderSearch()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::FindClose (handle);
    }

    FolderSearch (const FolderSearch&) = delete;
    FolderSearch& operator= (const FolderSearch&) = delete;

    WIN32_FIND_DATAW found {};
    HANDLE handle;
};
} // namespace

FolderStamp readFolderStamp (const juce::File& folder)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes {};

    if (! ::GetFileAttributesExW (folder.getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &attributes)
        || (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};

    // Without a link the attributes are the folder's own and the cheapest to get; a link's
    // are the link's, so its target is opened.
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return { true, {}, { fileTime (attributes.ftLastWriteTime), fileTime (attributes.ftCreationTime), 0, 0 } };

    const auto information = OpenFolder (folder).getInformation();

    if (! information.has_value() || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};

    return { true, identityOf (*information),
             { fileTime (information->ftLastWriteTime), fileTime (information->ftCreationTime), 0, 0 } };
}

bool isTooRecentToTrust (const FolderStamp& stamp)
{
    FILETIME now {};
    ::GetSystemTimeAsFileTime (&now);

    // FILETIME counts from 1601 in 100 ns units and fits in 63 bits until the year 30828;
    // a time set by hand can be anything, so nothing is subtracted from it.
    const auto current = fileTime (now);
    const auto isNearNow = [current] (std::int64_t time)
    {
        return time >= current - untrustedFileTime && time <= current + untrustedFileTime;
    };

    // A change of the folder's entries moves its last write time only.
    return isNearNow (stamp.times[0]);
}

bool isRegularFile (const juce::File& file)
{
    // A reserved device name (CON, AUX, ...) answers as a file would; only a file on disk can
    // be read without waiting. Without backup semantics a folder does not open.
    const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const auto isFileOnDisk = ::GetFileType (handle) == FILE_TYPE_DISK;
    ::CloseHandle (handle);
    return isFileOnDisk;
}

std::optional<FolderContents> readFolder (const juce::File& folder)
{
    const auto information = OpenFolder (folder).getInformation();

    if (! information.has_value())
        return std::nullopt;

    FolderSearch search (folder);

    if (search.handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    FolderContents contents;
    contents.identity = identityOf (*information);

    do
    {
        // NTFS takes any 16-bit units, an unpaired surrogate too.
        static_assert (sizeof (wchar_t) == sizeof (char16_t));
        auto name = readUntrustedUtf16 (reinterpret_cast<const char16_t*> (search.found.cFileName));

        if (! name.has_value())
            continue;

        const auto attributes = search.found.dwFileAttributes;
        contents.entries.push_back ({ std::move (*name),
                                      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 });
    }
    while (::FindNextFileW (search.handle, &search.found));

    return contents;
}
} // namespace preset_folder_listing
