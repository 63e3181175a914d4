/*
 * Tests user presets through the ProcessorWithPresets fixture: a saved file's format, how names
 * are trimmed, listed and shown, and how loads fall back when a file is missing, broken or outside
 * the presets folder. Saving and loading go through the fixture's presets() object, while listing,
 * file paths and display names come from PresetLibrary's static functions. The listing holds the
 * four factory names until user files are written.
 */
#include "PresetTestSupport.h"

#include "support/HangingXmlTexts.h"

#include "preset_library/FactoryPresets.h"

#include <algorithm>

namespace
{
using UserPresets = ProcessorWithPresets;

// Drops the first four names, the factory ones, and sorts the rest case-sensitively, so user names
// can be compared whatever order the walk gave.
juce::StringArray userNames (const juce::StringArray& names)
{
    juce::StringArray result;
    for (int i = 4; i < names.size(); ++i)
        result.add (names[i]);
    result.sort (false);
    return result;
}
} // namespace

TEST_F (UserPresets, SavedFileIsTheParameterTreeInTheFrameworksDefaultXml)
{
    setValue ("body", 0.5f);
    presets().saveUserPreset ("Live/Warm");

    // The folder part of the name becomes a sub-folder: Live/Warm is written to Live/Warm.xml.
    const auto file = PresetLibrary::getPresetsFolder().getChildFile ("Live").getChildFile ("Warm.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (presets().currentPresetName, "Live/Warm");
    EXPECT_FALSE (presets().isModified());

    const auto text = file.loadFileAsString();
    // The file opens with the declaration, a blank line and the root, with children indented two
    // spaces.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Torvanel>\r\n  <PARAM id=\"bite\" value=\"0.2000000029802322\"/>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  <PARAM id=\"body\" value=\"0.5\"/>\r\n"));
    EXPECT_TRUE (text.endsWith ("</Torvanel>\r\n"));
    EXPECT_FALSE (text.contains ("currentPreset"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "every line break is CRLF";

    // Loading the saved file brings body back and clears the modified mark.
    setValue ("body", 0.1f);
    presets().loadPreset ("Live/Warm");
    EXPECT_EQ (value ("body"), 0.5f);
    EXPECT_FALSE (presets().isModified());
}

TEST_F (UserPresets, NamesAreTrimmedWhenSavingButNotWhenLoading)
{
    // The spaces and the tab around the name are removed before the file is named.
    presets().saveUserPreset ("  Trim Me \t");
    EXPECT_TRUE (PresetLibrary::getPresetFile ("Trim Me").existsAsFile());
    EXPECT_EQ (presets().currentPresetName, "Trim Me");

    setValue ("mix", 0.3f);
    presets().loadPreset ("  Trim Me \t");
    EXPECT_EQ (value ("mix"), 0.3f) << "no file has the untrimmed name and it is no factory name";
    EXPECT_EQ (presets().currentPresetName, "Trim Me");
}

TEST_F (UserPresets, BlankNamesSaveNothing)
{
    setValue ("mix", 0.3f);

    // Each blank name writes nothing, keeps the default name and leaves the mark set by the change
    // above.
    for (const auto* name : { "", "   ", "\t\n" })
    {
        presets().saveUserPreset (name);
        EXPECT_EQ (presets().currentPresetName, defaultPresetName);
        EXPECT_TRUE (presets().isModified());
    }

    EXPECT_EQ (PresetLibrary::getPresetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (UserPresets, StandInFilesAreListedOnceAtTheFactoryPlace)
{
    setValue ("bite", 0.77f);
    // Set directly rather than loaded, so edited values sit under a factory name.
    presets().currentPresetName = "Factory/02 Bass Glue"; // as after stepping to it and editing
    presets().saveUserPreset (presets().currentPresetName);
    EXPECT_TRUE (PresetLibrary::getPresetsFolder().getChildFile ("Factory/02 Bass Glue.xml").existsAsFile());

    // The file shares a factory preset's name, so the list still holds four names, with that name
    // at the factory place.
    const auto names = PresetLibrary::getPresetNames();
    EXPECT_EQ (names.size(), 4);
    EXPECT_EQ (names[1], "Factory/02 Bass Glue");

    // loadPreset takes the file (bite 0.77), loadFactoryPreset the built-in values (bite 0.08);
    // the first load starts from another preset.
    presets().loadFactoryPreset ("Factory/01 Deep Foundation");
    presets().loadPreset ("Factory/02 Bass Glue");
    EXPECT_FLOAT_EQ (value ("bite"), 0.77f);
    presets().loadFactoryPreset ("Factory/02 Bass Glue");
    EXPECT_FLOAT_EQ (value ("bite"), 0.08f);
}

TEST_F (UserPresets, ListingWalksEverySubFolder)
{
    EXPECT_EQ (PresetLibrary::getPresetNames(),
               juce::StringArray ({ "Factory/01 Deep Foundation", "Factory/02 Bass Glue",
                                    "Factory/03 Small Speaker", "Factory/04 Wreck the Trawl" }));

    // .xml gives the empty name and .hidden.xml gives .hidden. Factory/Warm counts as a user
    // preset, and files without the .xml ending are left out.
    for (const auto* path : { "Top.xml", "Live/Warm.xml", "Live/Deep/Sub.xml", "Factory/Warm.xml", ".xml",
                              ".hidden.xml", "notes.txt", "Live/readme" })
        writePresetFile (path, "<Torvanel/>");
    // A directory whose name ends in .xml is not listed.
    PresetLibrary::getPresetsFolder().getChildFile ("Folder.xml").createDirectory();

    const auto names = PresetLibrary::getPresetNames();
    EXPECT_EQ (names[0], "Factory/01 Deep Foundation");
    EXPECT_EQ (names[3], "Factory/04 Wreck the Trawl");
    EXPECT_EQ (userNames (names), juce::StringArray ({ "", ".hidden", "Factory/Warm", "Live/Deep/Sub", "Live/Warm", "Top" }));

    // Depth first: everything below "Live" is listed together.
    EXPECT_EQ (std::abs (names.indexOf ("Live/Deep/Sub") - names.indexOf ("Live/Warm")), 1);
}

TEST_F (UserPresets, UnreadableFilesFallBackToTheFactoryPresetOfTheName)
{
    // A broken file under a factory name falls back to that factory preset, whose bite is 0.64.
    writePresetFile ("Factory/03 Small Speaker.xml", "<Torvanel><PARAM id=\"mix\"");
    writePresetFile ("Broken.xml", "not xml at all");
    writePresetFile ("Empty.xml", "");
    writePresetFile ("Cut.xml", "<Torvanel><PARAM id=\"bite\" value=\"0.1\"/>");
    PresetLibrary::getPresetsFolder().getChildFile ("Folder.xml").createDirectory();

    // None of these names has a factory preset: Folder is a directory and Missing has no file.
    // Each load must leave values, name and mark as they are.
    juce::StringArray names { "Broken", "Empty", "Cut", "Folder", "Missing" };

    for (const auto* text : hangingXmlTexts)
    {
        // Names go on from the list's size, so the first hanging text is written as Hangs 5.xml.
        names.add ("Hangs " + juce::String (names.size()));
        writePresetFile (names[names.size() - 1] + ".xml", text);
    }

    presets().loadPreset ("Factory/03 Small Speaker");
    EXPECT_EQ (presets().currentPresetName, "Factory/03 Small Speaker");
    EXPECT_FLOAT_EQ (value ("bite"), 0.64f);

    setValue ("bite", 0.5f);
    for (const auto& name : names)
    {
        presets().loadPreset (name);
        EXPECT_EQ (value ("bite"), 0.5f) << name;
        EXPECT_EQ (presets().currentPresetName, "Factory/03 Small Speaker") << name;
        EXPECT_TRUE (presets().isModified()) << name;
    }
}

TEST_F (UserPresets, PartialFilesKeepTheOtherValuesInLaterSaves)
{
    setValue ("movement", 0.66f);
    presets().saveUserPreset ("Full");
    writePresetFile ("Partial.xml", R"(<Torvanel><PARAM id="mix" value="0.4"/><Comment text="mine"/></Torvanel>)");

    presets().loadPreset ("Partial");
    EXPECT_EQ (value ("mix"), 0.4f);
    EXPECT_FLOAT_EQ (value ("movement"), 0.66f);

    // Saving over it writes all ten parameters, taking movement's 0.66 from the processor, and
    // keeps the Comment.
    presets().saveUserPreset ("Partial");
    const auto xml = juce::parseXML (PresetLibrary::getPresetFile ("Partial"));
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByName ("Comment"), nullptr) << "foreign content is carried along";
    EXPECT_EQ (xml->getChildByAttribute ("id", "movement")->getDoubleAttribute ("value", -1.0), 0.66f);

    for (auto* id : parameterIds)
        EXPECT_TRUE (xml->getChildByAttribute ("id", id)->hasAttribute ("value")) << id;
}

TEST_F (UserPresets, DisplayNames)
{
    // A Factory/ folder, also one ending in Factory as in My Factory, is dropped along with a
    // two-digit number and a space. A name with no folder loses its number too. Lower-case
    // factory/, other folders, a one-digit number and a number with nothing after it stay.
    const struct { const char* name; const char* shown; } cases[] {
        { "Factory/03 Small Speaker", "Small Speaker" },
        { "Live/Warm", "Live/Warm" },
        { "07 Warm", "Warm" },
        { "Factory/Warm", "Warm" },
        { "Factory/12 ", "12 " },
        { "Factory/1 Warm", "1 Warm" },
        { "My Factory/05 Punch", "Punch" },
        { "factory/05 Punch", "factory/05 Punch" },
        { "Live/07 Warm", "Live/07 Warm" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetLibrary::getDisplayName (c.name), c.shown) << c.name;
}

TEST_F (UserPresets, NamesThatLeaveThePresetsFolderNeitherWriteNorRead)
{
    // A readable preset one folder above the presets folder; a load that reached it would set mix
    // to 0.1.
    const auto outside = PresetLibrary::getPresetsFolder().getParentDirectory().getChildFile ("Escape.xml");
    outside.replaceWithText (R"(<Torvanel><PARAM id="mix" value="0.1"/></Torvanel>)");
    const auto before = filesOutsideThePresetsFolder();

    setValue ("mix", 0.6f);

    // Relative escapes, an absolute path to that file and an absolute path elsewhere are each
    // refused, for saving and for loading.
    for (const auto& name : { juce::String ("../Escape"), juce::String ("Live/../../Escape"),
                              outside.getFullPathName().dropLastCharacters (4), juce::String ("/tmp/torvanel-escape") })
    {
        EXPECT_FALSE (presets().saveUserPreset (name)) << name;
        EXPECT_EQ (presets().currentPresetName, defaultPresetName) << "not shown as saved, like any file that could not be written";
        EXPECT_TRUE (presets().isModified());

        presets().loadPreset (name);
        EXPECT_EQ (value ("mix"), 0.6f) << name;
    }

    EXPECT_EQ (filesOutsideThePresetsFolder(), before);
    EXPECT_FALSE (juce::File ("/tmp/torvanel-escape.xml").exists());

    // A ".." that stays inside the folder is just a path.
    presets().saveUserPreset ("Live/../Inside");
    // Live/../Inside resolves to Inside at the top of the presets folder.
    EXPECT_TRUE (PresetLibrary::getPresetFile ("Inside").existsAsFile());
}

TEST_F (UserPresets, ASaveThatWritesNothingLeavesNameAndMarkAsTheyWere)
{
    // A plain file named Blocker stands where Blocker/Warm would need a folder.
    writePresetFile ("Blocker", "a file where a folder would have to be");
    presets().loadFactoryPreset ("Factory/02 Bass Glue");
    setValue ("mix", 0.4f);

    const auto tooLong = juce::String::repeatedString ("n", 300);

    // Each save fails, for a 300-character name, a 300-character folder part and a path through
    // the Blocker file. The factory name and the mark stay.
    for (const auto& name : { tooLong, "Live/" + tooLong + "/Warm", juce::String ("Blocker/Warm") })
    {
        EXPECT_FALSE (presets().saveUserPreset (name)) << name;
        EXPECT_EQ (presets().currentPresetName, "Factory/02 Bass Glue") << name;
        EXPECT_TRUE (presets().isModified()) << name;
    }

    // Nothing was written, and Blocker lacks the .xml ending, so it is not listed.
    EXPECT_EQ (PresetLibrary::getPresetNames().size(), 4);

    EXPECT_TRUE (presets().saveUserPreset ("Warm"));
    EXPECT_EQ (presets().currentPresetName, "Warm");
    EXPECT_FALSE (presets().isModified());
}

TEST_F (UserPresets, AFolderNamedWithATildeIsJustAFolder)
{
    setValue ("sub", 0.3f);
    // The tilde is a literal folder inside the presets folder, and the leading ./ is not part of
    // the listed name.
    presets().saveUserPreset ("./~/Mine");
    EXPECT_TRUE (PresetLibrary::getPresetsFolder().getChildFile ("./~/Mine.xml").existsAsFile());

    const auto names = PresetLibrary::getPresetNames();
    ASSERT_TRUE (names.contains ("~/Mine"));

    setValue ("sub", 0.9f);
    presets().loadPreset ("~/Mine");
    EXPECT_FLOAT_EQ (value ("sub"), 0.3f);
    EXPECT_EQ (presets().currentPresetName, "~/Mine");
}
