// File names on Linux: case-sensitive, and any character but "/" and NUL.

#include "PresetTestSupport.h"

#include "preset_library/PresetNameCache.h"

#include <fstream>

#include <sys/stat.h>

namespace
{
using PresetFileNames = ProcessorWithPresets;
} // namespace

TEST_F (PresetFileNames, OnlyTheLowerCaseSuffixMakesAPreset)
{
    writePresetFile ("Upper.XML", "<Torvanel/>");
    writePresetFile ("Live/Mixed.Xml", "<Torvanel/>");
    writePresetFile ("lower.xml", "<Torvanel/>");

    const auto names = PresetLibrary::getPresetNames();
    EXPECT_EQ (names.size(), 5);
    EXPECT_EQ (names[4], "lower");
}

TEST_F (PresetFileNames, AControlCharacterIsJustPartOfTheFileName)
{
    setValue ("mix", 0.3f);
    presets().saveUserPreset ("x\x01y");

    EXPECT_TRUE (PresetLibrary::getPresetsFolder().getChildFile ("x\x01y.xml").existsAsFile());
    EXPECT_TRUE (PresetLibrary::getPresetNames().contains ("x\x01y"));
}

// The framework's directory iterator reads past the end of such a name (a truncated UTF-8
// sequence at its end), so under AddressSanitizer this also shows that nothing reaches it.
TEST_F (PresetFileNames, NamesThatAreNotUtf8AreLeftOut)
{
    const auto folder = PresetLibrary::getPresetsFolder().getFullPathName().toStdString();

    for (const std::string path : { "\xC3.xml", "\xFF\xFE.xml", "Cut\xE2\x82", "Cut.xml\xC3", "Lone\x80.xml",
                                    "Bad\xC3/Inside.xml", "Live/\xED\xA0\x80.xml", "Live/Good.xml", "Live/Gr\xC3\xBCn.xml" })
    {
        const auto file = folder + "/" + path;
        ::mkdir (file.substr (0, file.rfind ('/')).c_str(), 0700);
        std::ofstream (file) << "<Torvanel/>";
        ASSERT_TRUE (std::ifstream (file).good()) << path;
    }

    auto names = PresetLibrary::getPresetNames();
    names.removeRange (0, 4);
    names.sort (false);
    juce::StringArray expected { "Live/Good" };
    expected.add (juce::String::fromUTF8 ("Live/Gr\xC3\xBCn"));
    EXPECT_EQ (names, expected);

    PresetNameCache cache;
    EXPECT_EQ (cache.getPresetNames(), PresetLibrary::getPresetNames());
}
