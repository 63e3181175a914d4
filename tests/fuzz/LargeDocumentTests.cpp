// Large saved state and preset files are read or refused in time that grows with their
// length: under the watchdog, a return to quadratic reading fails as a hang.

#include "FuzzRun.h"

#include "support/LargeStateDocuments.h"

#include "preset_library/FactoryPresets.h"

namespace
{
// Each step loads this factory preset first, so the state that a refused input must leave alone is
// the same in every step.
constexpr const char* startingPreset = "Factory/02 Bass Glue";

// The whole serialised state is compared byte for byte with an earlier copy, which is how a
// refusal is shown to have changed nothing.
juce::MemoryBlock savedState (TorvanelAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

float mixOf (TorvanelAudioProcessor& processor)
{
    return processor.parameterState.getRawParameterValue ("mix")->load();
}

/** What an accepted document must have set, or a refused one left alone. */
std::string checkOutcome (TorvanelAudioProcessor& processor, bool isAccepted, const juce::MemoryBlock& stateBefore)
{
    // An accepted document is judged by one parameter only: mix must equal
    // largestate::acceptedMix. A refused one is judged by the whole saved state, which must match
    // the copy taken before the input was read.
    if (isAccepted)
        return mixOf (processor) == largestate::acceptedMix ? std::string() : "accepted, but mix = " + std::to_string (mixOf (processor));

    return savedState (processor) == stateBefore ? std::string() : "refused, but the state changed";
}
} // namespace

TEST (StateBlobFuzz, LargeBlobsAreRestoredOrRefusedPromptly)
{
    FuzzRun run;

    // Every blob runs under the watchdog, so a restore that takes longer than the hang limit
    // aborts with the blob printed as its reproducer.
    for (const auto& blob : largestate::makeBlobs())
    {
        run.run (blob.bytes.data(), blob.bytes.size(), "restoring " + blob.what, [&] (StateChecker& checker)
        {
            auto& processor = checker.getProcessor();
            processor.presetLibrary.loadFactoryPreset (startingPreset);
            const auto before = savedState (processor);

            // The verdict of restoreState must match the one expected for the blob; a mismatch is
            // reported as what actually happened, before the state is looked at.
            if (processor.restoreState (blob.bytes.data(), (int) blob.bytes.size()) != blob.isAccepted)
                return std::string (blob.isAccepted ? "refused" : "restored");

            return checkOutcome (processor, blob.isAccepted, before);
        });
    }
}

TEST (PresetFileFuzz, LargeFilesAreLoadedOrRefusedPromptly)
{
    // A text of exactly maximumTextBytes is the longest accepted. The two byte order mark cases
    // expect the three-byte mark not to count toward the limit, while one byte more than the limit
    // is refused.
    const auto longest = largestate::withLength (UntrustedXmlLimits::maximumTextBytes);
    auto documents = largestate::makeDocuments();
    documents.push_back ({ "a byte order mark before the longest text", "\xef\xbb\xbf" + longest, true });
    documents.push_back ({ "a byte order mark before one byte more", "\xef\xbb\xbf" + longest + " ", false });
    // A larger file is not read, though its text would end early.
    documents.push_back ({ "a short text, a zero byte and more than the longest text",
                           largestate::torvanelWith ({}) + '\0' + longest, false });

    FuzzRun run;
    const juce::String name ("Large/Preset");
    const auto file = PresetLibrary::getPresetFile (name);
    file.getParentDirectory().createDirectory();

    for (const auto& document : documents)
    {
        // The file is rewritten before each step and then loaded by name, so each document is read
        // from disk through the library's own path.
        ASSERT_TRUE (file.replaceWithData (document.text.data(), document.text.size()));

        run.run (document.text.data(), document.text.size(), "loading " + document.what, [&] (StateChecker& checker)
        {
            auto& processor = checker.getProcessor();
            processor.presetLibrary.loadFactoryPreset (startingPreset);
            const auto before = savedState (processor);
            processor.presetLibrary.loadPreset (name);

            // An accepted file must also become the current preset by name; a refused one is only
            // checked for an unchanged state.
            if (document.isAccepted && processor.presetLibrary.currentPresetName != name)
                return std::string ("accepted, but the preset name stayed");

            return checkOutcome (processor, document.isAccepted, before);
        });
    }

    // Refused unread, the file counts as unreadable: the factory preset of its name loads.
    const auto& factory = factoryPresets.back();
    // The file under the last factory preset's name is overwritten with 64 megabytes. The expected
    // state is that factory preset itself, taken before the starting preset loads, so loadPreset
    // must fall back to it.
    const auto factoryFile = PresetLibrary::getPresetFile (factory.name);
    factoryFile.getParentDirectory().createDirectory();
    const auto tooLarge = largestate::sixtyFourMegabyteDocument();
    ASSERT_TRUE (factoryFile.replaceWithData (tooLarge.data(), tooLarge.size()));

    run.run (tooLarge.data(), tooLarge.size(), "loading 64 megabytes under a factory name", [&] (StateChecker& checker)
    {
        auto& processor = checker.getProcessor();
        processor.presetLibrary.loadFactoryPreset (factory.name);
        const auto expected = savedState (processor);
        processor.presetLibrary.loadFactoryPreset (startingPreset);
        processor.presetLibrary.loadPreset (factory.name);
        return savedState (processor) == expected ? std::string() : "the factory preset did not load";
    });

    // Recreating the folder empty keeps these files from reaching later tests.
    PresetLibrary::getPresetsFolder().deleteRecursively();
    PresetLibrary::getPresetsFolder().createDirectory();
}
