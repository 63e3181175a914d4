// File names on Linux: case-sensitive, and any character but "/" and NUL.

#include "PresetTestSupport.h"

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
