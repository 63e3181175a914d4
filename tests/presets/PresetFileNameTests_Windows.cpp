// File names on Windows: "*.xml" matches without regard to case, and no name may hold a
// control character.

#include "PresetTestSupport.h"

#include "preset_library/FactoryPresets.h"
#include "preset_library/PresetNameCache.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <windows.h>

namespace
{
using PresetFileNames = ProcessorWithPresets;
} // namespace

TEST_F (PresetFileNames, TheSuffixMatchesInAnyCase)
{
    // An upper-case suffix counts here, and the file loads as a preset.
    writePresetFile ("Upper.XML", R"(<Torvanel><PARAM id="mix" value="0.25"/></Torvanel>)");
    writePresetFile ("Live/Mixed.Xml", "<Torvanel/>");

    const auto names = PresetLibrary::getPresetNames();
    EXPECT_TRUE (names.contains ("Upper"));
    EXPECT_TRUE (names.contains ("Live/Mixed"));
    // Six names: the four factory presets and the two files written here.
    EXPECT_EQ (names.size(), 6);

    presets().loadPreset ("Upper");
    EXPECT_EQ (presets().currentPresetName, "Upper");
    EXPECT_FLOAT_EQ (value ("mix"), 0.25f);
}

TEST_F (PresetFileNames, ANameWithAControlCharacterWritesNothing)
{
    // Taken before any attempt, so a name that led a write out of the presets folder would show up
    // as a new file.
    const auto outside = filesOutsideThePresetsFolder();
    setValue ("mix", 0.6f);

    for (const auto* name : { "x\x01y", "Tab\tInside", "Live\x1f/Warm" })
    {
        // Each name holds a control character, one of them inside a folder part; saving refuses
        // the name and returns false.
        EXPECT_FALSE (presets().saveUserPreset (name)) << name;
        EXPECT_EQ (presets().currentPresetName, defaultPresetName) << "not shown as saved, like any file that could not be written";
        EXPECT_TRUE (presets().isModified());
    }

    // The name with a folder part must not leave even an empty sub-folder behind.
    EXPECT_TRUE (PresetLibrary::getPresetsFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
    EXPECT_EQ (filesOutsideThePresetsFolder(), outside);
    EXPECT_EQ (PresetLibrary::getPresetNames().size(), 4);
}

// NTFS takes any 16-bit units in a name; the framework's directory iterator would step past
// the end of a name that ends in an unpaired high surrogate.
TEST_F (PresetFileNames, NamesWithAnUnpairedSurrogateAreLeftOut)
{
    const std::wstring folder = PresetLibrary::getPresetsFolder().getFullPathName().toWideCharPointer();
    const std::wstring unpaired[] { L"\xD800.xml", L"\xDC00.xml", L"Cut.xml\xD83D", L"A\xDE00\xD83D.xml" };

    for (const auto& name : unpaired)
    {
        // CREATE_NEW makes each file fresh; a file system that refuses such a name skips the test
        // rather than failing it.
        const auto handle = ::CreateFileW ((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "this file system refuses names with an unpaired surrogate";

        ::CloseHandle (handle);
    }

    // Wine keeps names on a Unix file system: they must come back as they were made.
    WIN32_FIND_DATAW found {};
    // Reading the folder back checks that each created name is listed exactly as it was given.
    const auto search = ::FindFirstFileW ((folder + L"\\*").c_str(), &found);
    ASSERT_NE (search, INVALID_HANDLE_VALUE);
    int namesKept = 0;

    // std::count adds one for each found entry equal to one of the four names.
    do
        namesKept += (int) std::count (std::begin (unpaired), std::end (unpaired), std::wstring (found.cFileName));
    while (::FindNextFileW (search, &found));

    ::FindClose (search);

    // Fewer than four matches means the file system changed the names, so leaving them out cannot
    // be tested here.
    if (namesKept != (int) std::size (unpaired))
        GTEST_SKIP() << "the file system changed the names with an unpaired surrogate";

    writePresetFile ("Good.xml", "<Torvanel/>");
    // A second, well-formed name must be listed with its characters intact, unlike the broken
    // ones.
    writePresetFile (juce::String (juce::CharPointer_UTF8 ("Sm\xC3\xA5\xF0\x9F\x99\x82.xml")), "<Torvanel/>");

    auto names = PresetLibrary::getPresetNames();
    // The four factory names lead the list; the user names after them are sorted because their
    // order is the file system's.
    names.removeRange (0, 4);
    names.sort (false);
    juce::StringArray expected { "Good" };
    expected.add (juce::String (juce::CharPointer_UTF8 ("Sm\xC3\xA5\xF0\x9F\x99\x82")));
    EXPECT_EQ (names, expected);

    // A cache built now must list the same names as a fresh walk of the folder.
    PresetNameCache cache;
    EXPECT_EQ (cache.getPresetNames(), PresetLibrary::getPresetNames());
}
