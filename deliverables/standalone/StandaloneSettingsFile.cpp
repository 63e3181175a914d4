#include "StandaloneSettingsFile.h"

#include "audio_engine/UntrustedXml.h"
#include "preset_library/PresetFolderListing.h"

#include <algorithm>
#include <optional>

namespace standalone_settings
{
namespace
{
// What PropertiesFile writes, and the key under which the framework's standalone keeps the
// processor's state.
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
constexpr const char* stateKey = "filterState";

constexpr int mostAsideNames = 100;

std::string_view withoutByteOrderMark (std::string_view content)
{
    // The framework's reader skips one.
    constexpr std::string_view byteOrderMark ("\xef\xbb\xbf");

    if (content.substr (0, byteOrderMark.size()) == byteOrderMark)
        content.remove_prefix (byteOrderMark.size());

    return content;
}

bool isStateTextCharacter (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
}

/** True when the text is what MemoryBlock::toBase64Encoding writes for a blob that the
    processor could accept. Decoding allocates whatever size the text claims, a negative
    one too. */
bool isStateText (const juce::String& text)
{
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto dot = bytes.find ('.');

    if (dot == std::string_view::npos || dot == 0)
        return false;

    std::size_t blobBytes = 0;

    for (auto digit : bytes.substr (0, dot))
    {
        if (digit < '0' || digit > '9')
            return false;

        blobBytes = blobBytes * 10 + (std::size_t) (digit - '0');

        if (blobBytes > UntrustedXmlLimits::maximumStateBlobBytes)
            return false;
    }

    const auto encoded = bytes.substr (dot + 1);
    return bytes.size() == getStateTextLength (blobBytes) && std::all_of (encoded.begin(), encoded.end(), isStateTextCharacter);
}

/** The value that PropertiesFile takes from a VALUE element. */
juce::String getValueOf (const juce::XmlElement& element)
{
    if (auto* child = element.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return element.getStringAttribute (valueAttribute);
}

/** The framework parses a value with its own parser when it saves (every value that starts
    with '<', as its parser sees it) and when the program starts (the audio setup). */
bool isValueReadableByTheFramework (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return true;

    return parseUntrustedXml (value.toRawUTF8(), value.getNumBytesAsUTF8()) != nullptr;
}

/** The file's bytes when it is a regular file (links followed) no longer than the longest
    settings file. */
std::optional<juce::MemoryBlock> readContent (const juce::File& file)
{
    // A named pipe would keep the program waiting for a writer, a device could be endless.
    if (! preset_folder_listing::isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > (juce::int64) maximumFileBytes)
        return std::nullopt;

    // Even one that grows while it is read.
    juce::MemoryBlock content;

    if (in.readIntoMemoryBlock (content, (juce::int64) maximumFileBytes + 1) > maximumFileBytes)
        return std::nullopt;

    return content;
}

std::string_view viewOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

bool isAnythingAt (const juce::File& file)
{
    return file.exists() || file.isSymbolicLink();
}

/** Renames the file to the first free one of its aside names; true when it is gone. */
bool moveAside (const juce::File& file)
{
    for (int number = 1; number <= mostAsideNames; ++number)
    {
        const auto suffix = number == 1 ? juce::String (".unreadable") : ".unreadable-" + juce::String (number);

        switch (moveWithoutReplacing (file, file.getSiblingFile (file.getFileName() + suffix)))
        {
            case MoveResult::moved:     return true;
            case MoveResult::nameTaken: break;
            case MoveResult::failed:    return ! isAnythingAt (file);
        }
    }

    return false;
}
} // namespace

bool isReadableByTheFramework (std::string_view content)
{
    const auto text = withoutByteOrderMark (content);
    const auto root = parseUntrustedXml (text.data(), text.size(), maximumFileBytes);

    if (root == nullptr || ! root->hasTagName (rootTag))
        return false;

    // The values as the framework keeps them: the last one of each name, names told apart by case.
    juce::StringPairArray values (false);

    for (auto* element : root->getChildWithTagNameIterator (valueTag))
        if (const auto name = element->getStringAttribute (nameAttribute); name.isNotEmpty())
            values.set (name, getValueOf (*element));

    for (const auto& value : values.getAllValues())
        if (! isValueReadableByTheFramework (value))
            return false;

    return ! values.containsKey (stateKey) || isStateText (values[stateKey]);
}

juce::String findSavedState (std::string_view content)
{
    const auto text = withoutByteOrderMark (content);
    const auto root = parseUntrustedXmlTopLevels (text.data(), text.size(), maximumFileBytes);

    if (root == nullptr || ! root->hasTagName (rootTag))
        return {};

    juce::String state;

    for (auto* element : root->getChildWithTagNameIterator (valueTag))
        if (element->getStringAttribute (nameAttribute) == stateKey)
            state = element->getStringAttribute (valueAttribute);

    return isStateText (state) ? state : juce::String();
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();

    if (! isAnythingAt (file))
        return std::make_unique<juce::PropertiesFile> (file, options);

    const auto content = readContent (file);

    // An empty file (a full disk, a crash while saving) holds nothing to keep aside, and the
    // framework reads it as no settings.
    if (content.has_value() && (content->isEmpty() || isReadableByTheFramework (viewOf (*content))))
        return std::make_unique<juce::PropertiesFile> (file, options);

    const auto state = content.has_value() ? findSavedState (viewOf (*content)) : juce::String();

    // Settings without a file read nothing and save nothing: the file stays as it is.
    auto settings = std::make_unique<juce::PropertiesFile> (moveAside (file) ? file : juce::File(), options);

    if (state.isNotEmpty())
        settings->setValue (stateKey, state);

    return settings;
}
} // namespace standalone_settings
