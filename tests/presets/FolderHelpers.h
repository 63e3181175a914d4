#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

// What the framework and std::filesystem cannot do for folders on every platform.

/** Sets a folder's modification time to now plus the offset; false when it cannot. */
bool setFolderModificationTime (const juce::File& folder, std::chrono::seconds offsetFromNow);

/** Makes a symbolic link to a folder, the target as given (relative to the link's folder or
    absolute); false where links cannot be made. */
bool makeFolderLink (const juce::File& link, const juce::String& target);
