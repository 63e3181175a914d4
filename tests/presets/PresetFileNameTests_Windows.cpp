// File names on Windows: "*.xml" matches without regard to case, and no name may hold a
// control character.

#include "PresetTestSupport.h"

#include "preset_library/FactoryPresets.h"

namespace
{
using PresetFileNames = ProcessorWithPresets;
} // namespace

TEST_F (PresetFileNames, TheSuffixMatchesInAnyCase)
{
    writePresetFile ("Upper.XML", R"(<Torvanel><PARAM id="mix" value="0.25"/></Torvanel>)");
    writePresetFile ("Live/Mixed.Xml", "<Torvanel/>");

    const auto names = PresetLibrary::getPresetNames();
    EXPECT_TRUE (names.contains ("Upper"));
    EXPECT_TRUE (names.contains ("Live/Mixed"));
    EXPECT_EQ (names.size(), 6);

    presets().loadPreset ("Upper");
    EXPECT_EQ (presets().currentPresetName, "Upper");
    EXPECT_FLOAT_EQ (value ("mix"), 0.25f);
}

TEST_F (PresetFileNames, ANameWithAControlCharacterWritesNothing)
{
    const auto outside = filesOutsideThePresetsFolder();
    setValue ("mix", 0.6f);

    for (const auto* name : { "x\x01y", "Tab\tInside", "Live\x1f/Warm" })
    {
        EXPECT_FALSE (presets().saveUserPreset (name)) << name;
        EXPECT_EQ (presets().currentPresetName, defaultPresetName) << "not shown as saved, like any file that could not be written";
        EXPECT_TRUE (presets().isModified());
    }

    EXPECT_TRUE (PresetLibrary::getPresetsFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
    EXPECT_EQ (filesOutsideThePresetsFolder(), outside);
    EXPECT_EQ (PresetLibrary::getPresetNames().size(), 4);
}
