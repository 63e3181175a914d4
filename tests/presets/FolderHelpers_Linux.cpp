/*
 * Sets a folder's modification time with utimensat and makes symbolic links with symlink; each
 * returns true only when the call succeeds.
 */
#include "FolderHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

bool setFolderModificationTime (const juce::File& folder, std::chrono::seconds offsetFromNow)
{
    timespec times[2] {};
    // UTIME_OMIT leaves the access time as it is; only times[1], the modification time, is set
    // from the clock plus the offset.
    times[0].tv_nsec = UTIME_OMIT;
    ::clock_gettime (CLOCK_REALTIME, &times[1]);
    times[1].tv_sec += (time_t) offsetFromNow.count();

    return ::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0) == 0;
}

bool makeFolderLink (const juce::File& link, const juce::String& target)
{
    return ::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}
