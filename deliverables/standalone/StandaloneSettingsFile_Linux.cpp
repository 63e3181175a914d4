/*
 * Renames without replacing in one step through renameat2 with RENAME_NOREPLACE, so a taken name
 * comes back as nameTaken; where the file system refuses that flag, the target name is looked at
 * with lstat first, which also finds a link whose target is gone.
 */
#include "StandaloneSettingsFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace standalone_settings
{
MoveResult moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();

    if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return MoveResult::moved;

    if (errno == EEXIST)
        return MoveResult::nameTaken;

    // Some file systems cannot rename without replacing; there the name is looked at first.
    if (errno != EINVAL && errno != ENOSYS)
        return MoveResult::failed;

    struct stat info {};

    if (::lstat (target.toRawUTF8(), &info) == 0)
        return MoveResult::nameTaken;

    // Only a missing target (ENOENT) leads to the plain rename; any other lstat error counts as
    // failed.
    return errno == ENOENT && ::rename (source.toRawUTF8(), target.toRawUTF8()) == 0 ? MoveResult::moved : MoveResult::failed;
}
} // namespace standalone_settings
