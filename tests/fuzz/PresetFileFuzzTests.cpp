/*
 * Fuzzes the preset library through its files and its names. One test writes generated, mutated or
 * random contents under a few names and loads them through the StateChecker. Another saves and
 * loads under hostile names while snapshotting the home folder, so that any change outside the
 * presets folder is caught. A third plants files whose paths hold a tilde and checks that listed
 * names lead back to them. Each test reports broken invariants with their input through one
 * FuzzRun, and every test clears what it left in the presets folder before ending.
 */
#include "FuzzRun.h"

#include "preset_library/FactoryPresets.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

namespace
{
// Inputs per test; the Rng seeds are fixed, so each run sees the same inputs.
constexpr int presetFileInputs = 6000;
constexpr int presetNameInputs = 4000;

namespace fs = std::filesystem;

// Reads exactly text.size() bytes as UTF-8 instead of stopping at a terminating zero.
juce::String toJuce (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }

// A few file names, so that listing the folder stays cheap; factory names exercise the fallback.
const char* const fileNames[] {
    "Factory/01 Deep Foundation", "Factory/02 Bass Glue", "Factory/Warm", "user/a", "user/deeper/b", "07 Warm",
    "with space", "\xc3\xbcn\xc3\xaf\xf0\x9f\x8e\xb5", ".hidden", "", "x\x01y", "Live/Warm"
};

// Every file and folder below the private home, except inside the presets folder.
std::set<std::tuple<std::string, std::uintmax_t, fs::file_time_type>> snapshotOutsidePresets()
{
    const fs::path home = std::getenv ("HOME");
    const fs::path presets = PresetLibrary::getPresetsFolder().getFullPathName().toStdString();
    std::set<std::tuple<std::string, std::uintmax_t, fs::file_time_type>> entries;

    // Every entry outside the presets folder records its path, and regular files also record their
    // size and last write time. A file that is created, removed, resized or rewritten therefore
    // changes the set.
    for (auto it = fs::recursive_directory_iterator (home); it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->path() == presets)
        {
            // Recursion is stopped only here, and the continue keeps the presets folder's own
            // entry out of the set.
            it.disable_recursion_pending();
            continue;
        }

        const auto isFile = it->is_regular_file();
        entries.emplace (it->path().string(), isFile ? it->file_size() : 0, isFile ? it->last_write_time() : fs::file_time_type());
    }

    return entries;
}

juce::String randomPresetName (Rng& rng)
{
    const std::string home = std::getenv ("HOME");
    // At most three levels up from the presets folder still lie inside the private home.
    const char* const components[] { "..", "..", ".", "", "user", "Factory", "~", "x", "a b", "\\", "\t" };

    std::string name;

    // Nine kinds of name, equally likely: listed file names, odd text, random relative paths,
    // absolute paths into the home, special path forms, names near a one-component length limit,
    // very long names, control characters, and blank or padded names.
    switch (rng.below (9))
    {
        case 0:  name = rng.pick (fileNames); break;
        case 1:  name = oddText (rng); break;
        case 2:
        {
            // Climbing is capped at three: a fourth ".." becomes "x", so four ".." picks give
            // "../../../x".
            int ups = 0;

            for (int i = rng.between (1, 5); --i >= 0;)
            {
                std::string component = rng.pick (components);

                if (component == ".." && ++ups > 3)
                    component = "x";

                // With chance 0.7 the first component gets no slash; otherwise the name starts
                // with "/" and reads as an absolute path.
                name += (name.empty() && rng.chance (0.7) ? "" : "/") + component;
            }

            break;
        }
        // Absolute paths to the decoy files that the saving test writes.
        case 3:  name = home + "/" + (rng.chance (0.5) ? "escape" : "config/Torvanel/elsewhere"); break;
        case 4:
        {
            const char* const specials[] { "/", "//", "~", "~/x", "~/", "~nosuchuser42/x", ".", "..", "../", "Factory/..",
                                           "Factory/../../x", "user/../../../x", "./x", "x/.", "x/..", "x/" };
            name = rng.pick (specials);
            break;
        }
        // 250 to 300 bytes straddles the 255-byte limit that common file systems set for one name
        // component.
        case 5:  name = std::string ((size_t) rng.between (250, 300), 'n'); break;
        case 6:  name = "long/" + std::string ((size_t) rng.between (4000, 6000), 'l'); break;
        case 7:
            for (int i = rng.between (1, 8); --i >= 0;)
                name += rng.chance (0.5) ? (char) rng.between (1, 31) : (char) rng.between ('a', 'z');
            break;
        default:
        {
            const char* const blanks[] { "", " ", "\t \n", "  user/padded  " };
            name = rng.pick (blanks);
            break;
        }
    }

    // One name in ten gains a leading space and a trailing tab, which tests whether names are
    // trimmed.
    if (rng.chance (0.1))
        name = " " + name + "\t";

    return toJuce (name);
}

std::string presetFileText (TorvanelAudioProcessor& processor)
{
    // The current parameter tree as XML text, used as realistic content for the mutations to start
    // from.
    auto xml = processor.parameterState.copyState().createXml();
    return xml->toString().toStdString();
}
} // namespace

TEST (PresetFileFuzz, AnyFileContentLoadsSafely)
{
    Rng rng (0x7a11'0101);
    FuzzRun run;
    // Real contents are the default state plus the state of each factory preset.
    std::vector<std::string> realFiles { presetFileText (run.get().getProcessor()) };

    for (const auto& preset : factoryPresets)
    {
        run.get().getProcessor().presetLibrary.loadFactoryPreset (preset.name);
        realFiles.push_back (presetFileText (run.get().getProcessor()));
    }

    // Windows file names cannot hold control characters; saving under such names is tested apart.
    const auto fileNamesTakeControlCharacters = (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) == 0;

    for (int i = 0; i < presetFileInputs; ++i)
    {
        juce::String name = rng.pick (fileNames);

        // On Windows, names holding the \x01 byte are drawn again.
        while (! fileNamesTakeControlCharacters && name.containsAnyOf ("\x01"))
            name = rng.pick (fileNames);
        std::string content;

        // Cases 3 and 4 both take the default, so two draws in five mutate the structure of a real
        // file.
        switch (rng.below (5))
        {
            case 0:  content = randomXmlDocument (rng); break;
            case 1:
            {
                const auto bytes = randomBytes (rng);
                content.assign (bytes.begin(), bytes.end());
                break;
            }
            // The alternative starts with the UTF-16 little-endian byte order mark; the explicit
            // length 8 keeps its embedded zero bytes.
            case 2:  content = rng.chance (0.5) ? "\xef\xbb\xbf" + rng.pick (realFiles) : std::string ("\xff\xfe<\0?\0x\0", 8); break;
            default: content = mutateXmlStructure (rng.pick (realFiles), rng); break;
        }

        // Four contents in ten get text-level edits on top of how they were made.
        if (rng.chance (0.4))
            mutateXmlText (content, rng);

        run.run (content.data(), content.size(), "loading preset \"" + name.toStdString() + "\" from the file",
                 [&] (StateChecker& checker) { return checker.loadPresetFileAndCheck (name, content.data(), content.size()); });

        // The folder is listed every fifty inputs, starting with the first.
        if (i % 50 == 0)
            run.run (nullptr, 0, "listing preset names", [] (StateChecker& checker) { return checker.checkPresetNames(); });
    }

    PresetLibrary::getPresetsFolder().deleteRecursively();
    PresetLibrary::getPresetsFolder().createDirectory();
}

TEST (PresetFileFuzz, SavingUnderAnyNameStaysInsideThePresetsFolder)
{
    Rng rng (0x7a11'0102);
    FuzzRun run;

    // Readable presets just outside the folder, which no name may reach.
    const auto decoy = presetFileText (run.get().getProcessor());
    const juce::File home (std::getenv ("HOME"));
    // The decoys match the names that case 3 builds and the "x" that capped climbing produces;
    // they are written before the snapshot, so their presence is part of the baseline.
    home.getChildFile ("escape.xml").replaceWithText (decoy);
    home.getChildFile ("x.xml").replaceWithText (decoy);
    home.getChildFile ("config/Torvanel/elsewhere.xml").replaceWithText (decoy);

    const auto outside = snapshotOutsidePresets();

    for (int i = 0; i < presetNameInputs; ++i)
    {
        const auto name = randomPresetName (rng);
        const auto utf8 = name.toStdString();

        // Moving a parameter makes every save write different values.
        run.get().setParameterAndMarkClean (rng.below (10), (float) rng.uniform (0.0, 1.0));

        run.run (utf8.data(), utf8.size(), "saving under the name",
                 [&] (StateChecker& checker) { return checker.saveUserPresetAndCheck (name); });

        // The first difference ends the loop, since every later comparison against the same
        // baseline would fail too.
        if (snapshotOutsidePresets() != outside)
        {
            ADD_FAILURE() << "saving changed files outside the presets folder, name " << toEscapedLiteral (utf8.data(), utf8.size());
            break;
        }

        // Passed through check, a display name that is not a suffix of the full name is counted
        // and reported like any other broken invariant.
        run.check (name.endsWith (PresetLibrary::getDisplayName (name)) ? std::string() : "display name is not the end of the name",
                   utf8.data(), utf8.size(), "showing the name");

        // Loading is by the name as given, untrimmed; anything outside must fall back.
        run.run (utf8.data(), utf8.size(), "loading the name",
                 [&] (StateChecker& checker) { return checker.loadPresetAndCheck (name); });

        // The names are listed every fifty inputs, as in the loading test.
        if (i % 50 == 0)
            run.run (nullptr, 0, "listing preset names", [] (StateChecker& checker) { return checker.checkPresetNames(); });
    }

    // Saved presets are removed; the decoy files in the home stay where they were written.
    PresetLibrary::getPresetsFolder().deleteRecursively();
    PresetLibrary::getPresetsFolder().createDirectory();
}

// JUCE reads a relative path that starts with "~" as one below the home folder, so a file
// in such a folder is listed but its name leads elsewhere ("./~/x" saves one there).
TEST (PresetFileFuzz, ListedNamesLeadBackToTheirFiles)
{
    FuzzRun run;
    const fs::path folder = PresetLibrary::getPresetsFolder().getFullPathName().toStdString();
    const auto text = presetFileText (run.get().getProcessor());

    // Three placements: a "~" folder at the top, a file whose name starts with "~", and a "~"
    // folder one level down.
    for (const auto& relative : { fs::path ("~") / "x.xml", fs::path ("~y.xml"), fs::path ("a") / "~" / "z.xml" })
    {
        fs::create_directories ((folder / relative).parent_path());
        juce::File ((folder / relative).string()).replaceWithText (text);
    }

    // The check is that each listed name loads the file it was listed from.
    run.run (nullptr, 0, "listing preset names", [] (StateChecker& checker) { return checker.checkPresetNames(); });
    // Only the planted entries are removed, and the rest of the presets folder is left as it was.
    fs::remove_all (folder / "~");
    fs::remove_all (folder / "a");
    fs::remove (folder / "~y.xml");
}
