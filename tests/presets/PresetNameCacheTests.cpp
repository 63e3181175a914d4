#include "FolderHelpers.h"
#include "PresetTestSupport.h"

#include "preset_library/PresetNameCache.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace
{
namespace fs = std::filesystem;

using CachedPresetNames = ProcessorWithPresets;

fs::path presetsPath()
{
    return fs::path (PresetLibrary::getPresetsFolder().getFullPathName().toStdString());
}

void writePreset (const fs::path& relativePath)
{
    const auto path = presetsPath() / relativePath;
    fs::create_directories (path.parent_path());
    std::ofstream (path) << "<Torvanel/>";
}

/** Sets the folders' modification times an hour back, as if nothing had changed lately:
    then only a change of a folder's stamp can tell the cache that its names are out of date. */
void backdateFolders()
{
    const auto folder = PresetLibrary::getPresetsFolder();
    const auto anHourAgo = -std::chrono::seconds (std::chrono::hours (1));
    auto folders = folder.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no);
    folders.add (folder.getParentDirectory());

    if (folder.isDirectory())
        folders.add (folder);

    for (const auto& f : folders)
        EXPECT_TRUE (setFolderModificationTime (f, anHourAgo)) << f.getFullPathName();
}

/** The user presets' names, sorted (inside a folder the order is the file system's), as one text. */
juce::String sortedUserNames (const juce::StringArray& names)
{
    juce::StringArray result;
    for (int i = 4; i < names.size(); ++i)
        result.add (names[i]);
    result.sort (false);
    return result.joinIntoString (", ");
}
} // namespace

TEST_F (CachedPresetNames, FollowEveryChangeAtTheNextLook)
{
    for (const auto* path : { "Top.xml", "Live/Warm.xml", "Live/Deep/Sub.xml", "Staging/Next.xml" })
        writePreset (path);

    const auto root = presetsPath();
    const struct { const char* change; std::function<void()> apply; } changes[] {
        { "a preset added at the top",                [] { writePreset ("Added.xml"); } },
        { "a preset added in a sub-folder",           [] { writePreset ("Live/Deep/Added.xml"); } },
        { "a preset renamed in a sub-folder",         [&] { fs::rename (root / "Live/Deep/Added.xml", root / "Live/Deep/Renamed.xml"); } },
        { "a preset moved to another folder",         [&] { fs::rename (root / "Live/Deep/Renamed.xml", root / "Live/Moved.xml"); } },
        { "a preset removed from a sub-folder",       [&] { fs::remove (root / "Live/Moved.xml"); } },
        { "a preset renamed to another suffix",       [&] { fs::rename (root / "Top.xml", root / "Top.txt"); } },
        { "a new folder tree with a preset",          [] { writePreset ("Fresh/Bank/One.xml"); } },
        { "a folder replaced by another",             [&] { fs::remove_all (root / "Live"); fs::rename (root / "Staging", root / "Live"); } },
        { "a folder removed with its presets",        [&] { fs::remove_all (root / "Fresh"); } },
        { "the presets folder removed",               [&] { fs::remove_all (root); } },
        { "the presets folder made again, a preset in it", [] { writePreset ("Back.xml"); } },
    };

    PresetNameCache cache;
    auto before = PresetLibrary::getPresetNames();
    ASSERT_EQ (cache.getPresetNames(), before);

    for (const auto& c : changes)
    {
        backdateFolders();
        ASSERT_EQ (cache.getPresetNames(), before);

        c.apply();
        const auto fresh = PresetLibrary::getPresetNames();
        ASSERT_NE (fresh, before) << c.change << " shows in a fresh walk";
        EXPECT_EQ (cache.getPresetNames(), fresh) << c.change;
        before = fresh;
    }
}

TEST_F (CachedPresetNames, IndexFollowsTheNameAndTheList)
{
    writePreset ("Bank/Mine.xml");
    PresetNameCache cache;

    EXPECT_EQ (cache.indexOf ("Factory/03 Small Speaker"), 2);
    EXPECT_EQ (cache.indexOf ("Bank/Mine"), 4);
    EXPECT_EQ (cache.indexOf ("Bank/Other"), -1);

    fs::rename (presetsPath() / "Bank/Mine.xml", presetsPath() / "Bank/Other.xml");
    EXPECT_EQ (cache.indexOf ("Bank/Other"), 4) << "the same name looked up again, in a new list";
    EXPECT_EQ (cache.indexOf ("Bank/Mine"), -1);
}

TEST_F (CachedPresetNames, LinksToFoldersAreFollowedButALoopIsWalkedOnce)
{
    writePreset ("Top.xml");
    writePreset ("Bank/In.xml");

    // Outside our own folders, so that only the link can tell when something appears there.
    const auto root = PresetLibrary::getPresetsFolder();
    const auto elsewhere = juce::File (juce::String (std::getenv ("HOME"))).getChildFile ("Elsewhere");

    if (! makeFolderLink (root.getChildFile ("Bank/loop"), ".."))
        GTEST_SKIP() << "symbolic links to folders cannot be made here";

    ASSERT_TRUE (makeFolderLink (root.getChildFile ("Alias"), root.getChildFile ("Bank").getFullPathName()));
    ASSERT_TRUE (makeFolderLink (root.getChildFile ("Outside"), elsewhere.getFullPathName())); // leads nowhere yet

    backdateFolders();
    PresetNameCache cache;
    const auto names = PresetLibrary::getPresetNames();
    EXPECT_EQ (sortedUserNames (names), "Alias/In, Bank/In, Top");
    EXPECT_EQ (cache.getPresetNames(), names);

    // The link's target appears, with a loop of its own; no folder of the tree changes.
    ASSERT_TRUE (elsewhere.getChildFile ("Deep").createDirectory());
    elsewhere.getChildFile ("Deep/Far.xml").replaceWithText ("<Torvanel/>");
    ASSERT_TRUE (makeFolderLink (elsewhere.getChildFile ("Deep/again"), elsewhere.getFullPathName()));

    const auto later = PresetLibrary::getPresetNames();
    EXPECT_EQ (sortedUserNames (later), "Alias/In, Bank/In, Outside/Deep/Far, Top");
    EXPECT_EQ (cache.getPresetNames(), later);

    elsewhere.deleteRecursively (false);
}

// Where the file system's clock ticks coarsely, a folder changed twice within one tick keeps
// its stamp; a stamp that near now is not trusted alone, and the folder is read again.
TEST_F (CachedPresetNames, OnlyStampsNearNowAreTooRecentToTrust)
{
    using namespace preset_folder_listing;

    const auto folder = PresetLibrary::getPresetsFolder().getChildFile ("Stamped");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (isTooRecentToTrust (readFolderStamp (folder)));

    for (const auto offset : { std::chrono::hours (-1), std::chrono::hours (24 * 365 * 300) })
    {
        ASSERT_TRUE (setFolderModificationTime (folder, offset));
        EXPECT_FALSE (isTooRecentToTrust (readFolderStamp (folder))) << offset.count() << " hours from now";
    }

    // A time set by hand can be anything.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    EXPECT_FALSE (isTooRecentToTrust ({ true, {}, { most, most, most, most } }));
    EXPECT_FALSE (isTooRecentToTrust ({ true, {}, { least, least, least, least } }));
    EXPECT_FALSE (isTooRecentToTrust (readFolderStamp (folder.getChildFile ("Missing"))));
}
