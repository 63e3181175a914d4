#include "StandaloneSettingsFile.h"

#include <windows.h>

namespace standalone_settings
{
MoveResult moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken is an error; a link is renamed itself.
    if (::MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(), 0))
        return MoveResult::moved;

    const auto error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::nameTaken : MoveResult::failed;
}
} // namespace standalone_settings
