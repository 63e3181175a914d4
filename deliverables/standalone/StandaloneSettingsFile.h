#pragma once

#include "audio_engine/UntrustedXmlLimits.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>
#include <string_view>

/**
    The standalone program's settings file. The framework's PropertiesFile reads it with the
    framework's own XML parser, which recurses once per level and never returns on some text,
    and parses each value that looks like XML again; the saved state's text claims the size
    that is allocated for it. A file from outside gets none of that: it is checked first with
    the limits of saved state, and one the framework cannot safely be given is moved aside
    (never deleted) so that the program starts with default settings and the state it held.
    Platform part: StandaloneSettingsFile_Linux.cpp and StandaloneSettingsFile_Windows.cpp.
*/
namespace standalone_settings
{
/** The length of MemoryBlock::toBase64Encoding's text for a blob of that size: the size in
    decimal, a dot and six bits a character. */
constexpr std::size_t getStateTextLength (std::size_t blobBytes)
{
    std::size_t digits = 1;

    for (auto rest = blobBytes; rest >= 10; rest /= 10)
        ++digits;

    return digits + 1 + (blobBytes * 8 + 5) / 6;
}

/** The longest settings file that is read: the largest state as text, and room for the
    audio setup and the window's place. */
constexpr std::size_t maximumFileBytes = getStateTextLength (UntrustedXmlLimits::maximumStateBlobBytes) + 65536;

/** The settings for the options' file, opened with the framework's PropertiesFile once the
    file has been checked. A file that the check refuses, or anything else at that path that
    is not a regular file (links followed), is renamed aside as "<name>.unreadable" (or
    "<name>.unreadable-2" and so on up to 100 while those names are taken), and the settings
    start empty but for the state it held when findSavedState finds one. When it cannot be
    renamed, it stays as it is, and the settings live in memory only. An empty file is read as
    no settings, as the framework reads it. */
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options);

/** True when the framework's PropertiesFile can safely read a settings file with this
    content: XML that parseUntrustedXml accepts up to maximumFileBytes, with the
    PropertiesFile root, each value that the framework parses again accepted as
    parseUntrustedXml accepts saved state, and the saved state in the framework's text of a
    blob no larger than the processor accepts. */
bool isReadableByTheFramework (std::string_view content);

/** The saved state in content that isReadableByTheFramework may refuse: the value of the
    last top-level VALUE named "filterState" when the file is no longer than maximumFileBytes
    and reads with parseUntrustedXmlTopLevels, and the value is the framework's text of a blob
    no larger than the processor accepts; empty otherwise. */
juce::String findSavedState (std::string_view content);

enum class MoveResult
{
    moved,
    nameTaken,
    failed
};

/** Renames what is at "from" (a link itself, not its target) to "to", unless something is at
    "to" already. */
MoveResult moveWithoutReplacing (const juce::File& from, const juce::File& to);
} // namespace standalone_settings
