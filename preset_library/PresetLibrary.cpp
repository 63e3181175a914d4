#include "PresetLibrary.h"

#include "FactoryPresets.h"
#include "PresetFolderListing.h"
#include "PresetFolderScan.h"
#include "UserApplicationDataFolder.h"

#include "audio_engine/ParameterState.h"
#include "audio_engine/UntrustedXml.h"
#include "audio_engine/UntrustedXmlLimits.h"

#include <cstring>
#include <filesystem>
#include <string_view>

namespace
{
/** The file's XML, parsed as untrusted input: preset files can come from anywhere. */
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file)
{
    // Text editors may put a byte order mark in front.
    constexpr std::string_view byteOrderMark ("\xef\xbb\xbf");
    constexpr auto largestFile = (juce::int64) (UntrustedXmlLimits::maximumTextBytes + byteOrderMark.size());

    // A larger file is refused unread, even one that grows while it is read.
    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > largestFile)
        return {};

    juce::MemoryBlock content;

    if (in.readIntoMemoryBlock (content, largestFile + 1) > (size_t) largestFile)
        return {};

    const auto* text = static_cast<const char*> (content.getData());
    auto size = content.getSize();

    if (size >= byteOrderMark.size() && std::memcmp (text, byteOrderMark.data(), byteOrderMark.size()) == 0)
    {
        text += byteOrderMark.size();
        size -= byteOrderMark.size();
    }

    return parseUntrustedXml (text, size);
}

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets)
        if (name == preset.name)
            return &preset;

    return nullptr;
}
} // namespace

PresetLibrary::PresetLibrary (juce::AudioProcessorValueTreeState& parameterStateToUse)
    : parameterState (parameterStateToUse),
      defaultState (parameterState.copyState()),
      currentPresetName (defaultPresetName)
{
    markClean();
    getPresetsFolder().createDirectory();
}

void PresetLibrary::markClean()
{
    cleanState = parameterState.copyState();
}

bool PresetLibrary::isModified()
{
    if (! cleanState.isValid())
        return false;

    return ! parameterState.copyState().isEquivalentTo (cleanState);
}

bool PresetLibrary::loadFactoryPreset (const juce::String& name)
{
    const auto* preset = findFactoryPreset (name);

    if (preset == nullptr)
        return false;

    // Starting from the default tree drops anything foreign that a user file brought in.
    parameterState.replaceState (defaultState.createCopy());

    for (size_t index = 0; index < parameterIds.size(); ++index)
    {
        if (auto* parameter = parameterState.getParameter (parameterIds[index]))
        {
            const auto& range = parameter->getNormalisableRange();
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (preset->values[index])));
        }
    }

    currentPresetName = preset->name;
    markClean();
    return true;
}

void PresetLibrary::loadInitPreset()
{
    loadFactoryPreset (defaultPresetName);
}

void PresetLibrary::setCurrentPresetName (const juce::String& name)
{
    currentPresetName = name.isEmpty() ? juce::String (defaultPresetName) : name;
    markClean();
}

bool PresetLibrary::saveUserPreset (const juce::String& name)
{
    const auto trimmedName = name.trim();

    if (trimmedName.isEmpty())
        return false;

    const auto file = getPresetFile (trimmedName);

    // Outside the folder nothing is written, as if the file system had refused it.
    if (! isInsidePresetsFolder (file))
        return false;

    const auto folder = file.getParentDirectory();
    folder.createDirectory();
    const auto xml = parameterState.copyState().createXml();

    // A preset that is not on disk must not look saved.
    if (! folder.isDirectory() || xml == nullptr || ! xml->writeTo (file))
        return false;

    currentPresetName = trimmedName;
    markClean();
    return true;
}

void PresetLibrary::loadPreset (const juce::String& name)
{
    const auto file = getPresetFile (name);

    if (file.getFullPathName().isEmpty() || ! preset_folder_listing::isRegularFile (file) || ! isInsidePresetsFolder (file))
    {
        loadFactoryPreset (name);
        return;
    }

    const auto element = readPresetFile (file);

    if (element == nullptr)
    {
        loadFactoryPreset (name);
        return;
    }

    replaceParameterState (parameterState, juce::ValueTree::fromXml (*element));
    currentPresetName = name;
    markClean();
}

juce::StringArray PresetLibrary::getPresetNames()
{
    return PresetFolderScan (getPresetsFolder()).getNames();
}

juce::String PresetLibrary::getDisplayName (const juce::String& name)
{
    auto result = name.contains ("Factory/") ? name.fromFirstOccurrenceOf ("Factory/", false, false) : name;

    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    if (result.length() >= 4 && isDigit (result[0]) && isDigit (result[1]) && result[2] == ' ')
        result = result.substring (3);

    return result;
}

juce::File PresetLibrary::getPresetsFolder()
{
    return getUserApplicationDataFolder()
        .getChildFile ("Torvanel")
        .getChildFile ("Presets");
}

juce::File PresetLibrary::getPresetFile (const juce::String& name)
{
    // juce::File reads a leading "~" as the home folder; here it is a folder name like any
    // other, as the preset list shows it.
    return getPresetsFolder().getChildFile ((name.startsWithChar ('~') ? "./" : "") + name + ".xml");
}

bool PresetLibrary::isInsidePresetsFolder (const juce::File& file)
{
    // juce::File keeps ".." inside a path as written, so compare the normalised paths.
    const auto folder = std::filesystem::path (getPresetsFolder().getFullPathName().toStdString()).lexically_normal();
    const auto target = std::filesystem::path (file.getFullPathName().toStdString()).lexically_normal();
    const auto relative = target.lexically_relative (folder);
    return ! relative.empty() && *relative.begin() != ".." && relative != ".";
}
