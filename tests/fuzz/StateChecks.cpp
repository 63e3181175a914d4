/*
 * Keeps two processors prepared at 48 kHz with 64-sample blocks. The first receives every input,
 * and the mirror only restores what the first one saves. Each public entry point changes the first
 * processor by a restore, a preset load or a preset save, then calls checkAfterChange. That
 * function checks parameter ranges, runs one audio block, saves the state and checks its byte
 * layout, then compares the saved bytes with lastBlob. Input that could not have been read must
 * leave those bytes equal. lastBlob moves on only when every check passes, so after a failure it
 * still holds the last state that passed.
 */
#include "StateChecks.h"

#include "audio_engine/ParameterIds.h"
#include "preset_library/FactoryPresets.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
// Both processors are prepared for this length, and checkProcessing writes exactly this many
// samples per channel into the checker's buffer.
constexpr int blockSize = 64;
// Compared with the first four bytes read as a little-endian word: in restoreAndCheck before a
// restore, and in checkBlobLayout after each save.
constexpr juce::uint32 blobMagic = 0x21324356;
const juce::Identifier currentPresetProperty ("currentPreset");

// The rate and buffer size are set before prepareToPlay so that processBlock can run at once on
// the 64-sample buffer.
std::unique_ptr<TorvanelAudioProcessor> makeProcessor()
{
    auto processor = std::make_unique<TorvanelAudioProcessor>();
    processor->setRateAndBufferSizeDetails (48000.0, blockSize);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

// Exact, case-sensitive comparison against every factory preset name in turn.
bool isFactoryName (const juce::String& name)
{
    for (const auto& preset : factoryPresets)
        if (name == preset.name)
            return true;

    return false;
}

// Expects a 4-byte magic, a 4-byte little-endian length equal to size - 9, the text, then one zero
// byte. For example, a 40-byte save must carry 31, and bytes 8 to 38 must hold no zero, newline or
// carriage return. Returns an empty string when all of this holds.
std::string checkBlobLayout (const juce::MemoryBlock& blob)
{
    const auto size = blob.getSize();
    const auto* bytes = static_cast<const char*> (blob.getData());

    // Nine bytes is the header plus the terminator, and the check also keeps size - 9 from
    // wrapping below zero.
    if (size < 9)
        return "saved state shorter than 9 bytes";

    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return "saved state without the magic number";

    if (juce::ByteOrder::littleEndianInt (bytes + 4) != (juce::uint32) (size - 9))
        return "saved state length field is not size - 9";

    if (bytes[size - 1] != 0)
        return "saved state does not end in a zero byte";

    const auto textSize = size - 9;

    // The text range stops before the final byte, so the terminator itself is not counted as a
    // stray zero.
    if (std::memchr (bytes + 8, 0, textSize) != nullptr)
        return "saved state text holds a zero byte";

    if (std::memchr (bytes + 8, '\n', textSize) != nullptr || std::memchr (bytes + 8, '\r', textSize) != nullptr)
        return "saved state text is not on one line";

    return {};
}

// Normalised so that isInside compares the two paths in the same form; nothing touches the disk,
// so links are not resolved.
std::filesystem::path presetsFolder()
{
    return std::filesystem::path (PresetLibrary::getPresetsFolder().getFullPathName().toStdString()).lexically_normal();
}

// Purely lexical. The file is outside when its relative path is empty (a different root), begins
// with "..", or is "." (the folder itself). With folder /p, the file /p/user/x gives "user/x",
// which is inside, while /p/../q normalises to /q and gives "../q", which is outside.
bool isInside (const std::filesystem::path& folder, const juce::File& file)
{
    const auto relative = std::filesystem::path (file.getFullPathName().toStdString()).lexically_normal()
                              .lexically_relative (folder);
    return ! relative.empty() && *relative.begin() != ".." && relative != ".";
}

// std::to_string prints six decimals, so values closer than that print alike.
std::string describeParameter (const char* id, float value)
{
    return std::string (id) + " = " + std::to_string (value);
}
} // namespace

// Both processors come from makeProcessor, and audio has two channels of blockSize samples.
StateChecker::StateChecker()
    : processor (makeProcessor()),
      mirror (makeProcessor()),
      audio (2, blockSize)
{
    // The default state becomes the first reference, so the first restore is compared with the
    // defaults.
    processor->getStateInformation (lastBlob);
}

StateChecker::~StateChecker() = default;

// The size test runs first, so the two header words are read only from buffers longer than 8
// bytes. The length field must be positive as a signed int. A negative size, a size of 8 or less,
// a wrong magic or a length field of zero leaves headerPasses false, so the saved bytes must then
// equal lastBlob.
std::string StateChecker::restoreAndCheck (const void* data, int sizeInBytes, bool cutBeforeRootEnd)
{
    // Only the header decides without parsing; the framework's own parser can hang, so it is no oracle.
    const auto headerPasses = sizeInBytes > 8 && juce::ByteOrder::littleEndianInt (data) == blobMagic
                           && (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4) > 0;

    // ValueTree copies are handles to one shared object and != compares identity, so this catches
    // a restore that installs a new tree rather than one that edits the old tree in place.
    const auto treeBefore = processor->parameterState.state;
    processor->setStateInformation (data, sizeInBytes);

    // A loaded preset file may have brought the property in; a restore must not.
    if (processor->parameterState.state != treeBefore && processor->parameterState.state.hasProperty (currentPresetProperty))
        return "the live parameter tree holds currentPreset after a restore: "
             + processor->parameterState.state.getProperty (currentPresetProperty).toString().toStdString();

    // No expected name is given, so a restore may leave any preset name.
    return checkAfterChange (headerPasses && ! cutBeforeRootEnd, {});
}

// Writes the bytes over whatever file the name maps to, then checks the load like any other.
std::string StateChecker::loadPresetFileAndCheck (const juce::String& name, const void* fileData, size_t fileSize)
{
    const auto file = PresetLibrary::getPresetFile (name);
    // Creates the parent folder first so that a name with folder parts can be written.
    file.getParentDirectory().createDirectory();

    if (! file.replaceWithData (fileData, fileSize))
        return "could not write the preset file: " + name.toStdString();

    return loadPresetAndCheck (name);
}

// The state may change only if the name maps to an existing file inside the presets folder or is a
// factory name, and any change must leave that name current.
std::string StateChecker::loadPresetAndCheck (const juce::String& name)
{
    const auto file = PresetLibrary::getPresetFile (name);
    // Worked out before the load, from the file as it is on disk at that point.
    const auto readable = isInside (presetsFolder(), file) && file.existsAsFile();
    processor->presetLibrary.loadPreset (name);
    return checkAfterChange (readable || isFactoryName (name), name);
}

// Runs no checks. The index is used without a bounds test. The save taken after the state is
// marked unmodified becomes the new reference.
void StateChecker::setParameterAndMarkClean (int index, float normalisedValue)
{
    processor->getParameters()[index]->setValueNotifyingHost (normalisedValue);
    processor->presetLibrary.markClean();
    processor->getStateInformation (lastBlob);
}

// Records every raw value before saving, so that a written file can be loaded back and compared
// exactly.
std::string StateChecker::saveUserPresetAndCheck (const juce::String& name)
{
    const auto trimmed = name.trim();
    const auto target = PresetLibrary::getPresetFile (trimmed);
    const auto targetInside = trimmed.isNotEmpty() && isInside (presetsFolder(), target);
    // Read before saving so that a file that already existed outside the folder is neither deleted
    // nor reported.
    const auto targetExisted = target.exists();

    std::array<float, parameterIds.size()> before {};

    for (size_t i = 0; i < parameterIds.size(); ++i)
        before[i] = processor->parameterState.getRawParameterValue (parameterIds[i])->load();

    processor->presetLibrary.saveUserPreset (name);

    if (! targetInside && ! targetExisted && target.exists())
    {
        // Removed so that later runs and listings do not see it.
        target.deleteFile();
        return "saving wrote a file outside the presets folder: " + target.getFullPathName().toStdString();
    }

    // A name that is empty after trimming may change nothing, and any other name must become
    // current.
    if (auto failure = checkAfterChange (trimmed.isNotEmpty(), trimmed); ! failure.empty())
        return failure;

    // A file that was written must load back to the same values.
    if (targetInside && target.existsAsFile())
    {
        // Loading replaces the live values, and the comparison below allows no tolerance.
        processor->presetLibrary.loadPreset (trimmed);

        for (size_t i = 0; i < parameterIds.size(); ++i)
        {
            const auto value = processor->parameterState.getRawParameterValue (parameterIds[i])->load();

            if (value != before[i])
                return "a saved preset loads back different: " + describeParameter (parameterIds[i], value)
                     + " instead of " + std::to_string (before[i]);
        }

        // The reloaded state is checked too, and it becomes lastBlob when the checks pass.
        return checkAfterChange (true, trimmed);
    }

    // Nothing was written inside the folder, and the checks above have passed.
    return {};
}

// Factory names must come first, in their own order. Each later name needs an existing file, each
// name may appear once, and each display name must be a suffix of its name.
std::string StateChecker::checkPresetNames()
{
    const auto names = PresetLibrary::getPresetNames();

    if (names.size() < (int) factoryPresets.size())
        return "fewer preset names than factory presets: " + std::to_string (names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];

        if (i < (int) factoryPresets.size() ? name != factoryPresets[(size_t) i].name
                                             : ! PresetLibrary::getPresetFile (name).existsAsFile())
            return "preset name without its file: " + name.toStdString();

        // indexOf finds the first match, so for ["A", "B", "A"] it gives 0 at i = 2.
        if (names.indexOf (name) != i)
            return "preset name listed twice: " + name.toStdString();

        const auto display = PresetLibrary::getDisplayName (name);

        if (! name.endsWith (display))
            return "display name is not the end of the name: " + name.toStdString();
    }

    return {};
}

// Checks run in order and the first failure is returned: parameters, audio, layout, then whether
// the bytes may differ, then the modified flag, then the name and the round trip.
std::string StateChecker::checkAfterChange (bool mayHaveChanged, std::optional<juce::String> expectedName)
{
    if (auto failure = checkParameters (*processor); ! failure.empty())
        return failure;

    if (auto failure = checkProcessing(); ! failure.empty())
        return failure;

    // Saved into the member that checkRoundTrip restores into the mirror.
    processor->getStateInformation (blob);

    if (auto failure = checkBlobLayout (blob); ! failure.empty())
        return failure;

    if (! mayHaveChanged && blob != lastBlob)
        return "input that cannot be read changed the saved state: now "
             + toEscapedLiteral (blob.getData(), blob.getSize(), 1 << 20);

    // No path that sets state may leave the library counting as modified.
    if (processor->presetLibrary.isModified())
        return "state counts as modified right after it was set: " + processor->presetLibrary.currentPresetName.toStdString();

    // Readable input may still be refused as a whole; what it changes must hold together.
    if (blob != lastBlob)
    {
        // A restore passes no name, so only preset loads and saves get here with one.
        if (expectedName.has_value() && processor->presetLibrary.currentPresetName != *expectedName)
            return "unexpected current preset name: \"" + processor->presetLibrary.currentPresetName.toStdString()
                 + "\", expected \"" + expectedName->toStdString() + "\"";

        if (auto failure = checkRoundTrip(); ! failure.empty())
            return failure;
    }

    // Only reached when every check has passed.
    lastBlob = blob;
    return {};
}

// Takes either processor, so the same rules apply to the mirror after a round trip.
std::string StateChecker::checkParameters (TorvanelAudioProcessor& p) const
{
    for (auto* id : parameterIds)
    {
        const auto value = p.parameterState.getRawParameterValue (id)->load();
        const auto* parameter = p.parameterState.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        const auto normalised = parameter->getValue();

        // Raw values must be finite and within the range's start and end.
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return "parameter out of range: " + describeParameter (id, value);

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return "normalised parameter out of range: " + describeParameter (id, normalised);

        // The dynamic_cast picks out switch parameters, whose raw value must be exactly 0 or 1.
        if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr && value != 0.0f && value != 1.0f)
            return "switch neither 0 nor 1: " + describeParameter (id, value);
    }

    return {};
}

// Fills each channel with a sine of amplitude 0.5, shifted by the channel index. Channel 1, sample
// 20 gets 0.5 * sin(2), about 0.455. One block is processed, and the first non-finite output
// sample is reported.
std::string StateChecker::checkProcessing()
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            audio.setSample (channel, i, 0.5f * std::sin (0.05f * (float) i + (float) channel));

    // The block runs with an empty MIDI buffer.
    juce::MidiBuffer midi;
    processor->processBlock (audio, midi);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return "processBlock gave a non-finite sample: channel " + std::to_string (channel)
                     + ", sample " + std::to_string (i);

    return {};
}

// Restores the just-saved blob into the mirror, checks the mirror's ranges, then requires every
// raw value to match bit for bit.
std::string StateChecker::checkRoundTrip()
{
    mirror->setStateInformation (blob.getData(), (int) blob.getSize());

    if (auto failure = checkParameters (*mirror); ! failure.empty())
        return "after a round trip: " + failure;

    for (auto* id : parameterIds)
    {
        const auto original = processor->parameterState.getRawParameterValue (id)->load();
        const auto restored = mirror->parameterState.getRawParameterValue (id)->load();

        if (original != restored)
            return "round trip changes a parameter: " + describeParameter (id, original) + " comes back as "
                 + std::to_string (restored);
    }

    // A loaded preset file may leave the name empty; a restore turns that into the default.
    const auto& name = processor->presetLibrary.currentPresetName;

    // If the processor's name is empty, the mirror must hold defaultPresetName; otherwise the
    // names must be equal.
    if (mirror->presetLibrary.currentPresetName != (name.isEmpty() ? juce::String (defaultPresetName) : name))
        return "round trip changes the preset name: " + mirror->presetLibrary.currentPresetName.toStdString();

    return {};
}
