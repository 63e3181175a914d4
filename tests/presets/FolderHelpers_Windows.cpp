/*
 * Does the same with Win32 calls: SetFileTime on a handle opened only to write attributes, and
 * CreateSymbolicLinkW for directory links.
 */
#include "FolderHelpers.h"

#include <windows.h>

bool setFolderModificationTime (const juce::File& folder, std::chrono::seconds offsetFromNow)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder rather than a file.
    const auto handle = ::CreateFileW (folder.getFullPathName().toWideCharPointer(), FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    FILETIME now {};
    ::GetSystemTimeAsFileTime (&now);

    // FILETIME counts 100 ns units.
    const auto time = (((std::uint64_t) now.dwHighDateTime << 32) | now.dwLowDateTime)
                    + (std::uint64_t) (offsetFromNow.count() * 10'000'000);
    // A negative offset wraps in the unsigned cast and wraps back in the sum, so the sum subtracts
    // it: -3600 s becomes 36,000,000,000 units taken off. The 64-bit count is then split into its
    // low and high words.
    const FILETIME modified { (DWORD) time, (DWORD) (time >> 32) };

    // Null creation and access times leave those two times unchanged.
    const auto ok = ::SetFileTime (handle, nullptr, nullptr, &modified) != 0;
    ::CloseHandle (handle);
    return ok;
}

bool makeFolderLink (const juce::File& link, const juce::String& target)
{
    // Slashes become backslashes, so a target written with "/" or a relative one such as ".."
    // still resolves. The unprivileged flag lets creation succeed without elevated rights where
    // the system allows it. The attribute check confirms the link exists.
    const auto linkPath = link.getFullPathName();

    // Wine 8 reports success and makes nothing.
    return ::CreateSymbolicLinkW (linkPath.toWideCharPointer(), target.replaceCharacter ('/', '\\').toWideCharPointer(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0
        && ::GetFileAttributesW (linkPath.toWideCharPointer()) != INVALID_FILE_ATTRIBUTES;
}
