/*
 * Tests the factory presets on a fresh processor from ProcessorWithPresets. The first preset is
 * the startup state, and each preset loads the values in its row of a table and leaves the
 * processor clean. Only exact names load. The modified mark compares the parameters with the last
 * loaded or named state. Loading a factory preset also rebuilds the parameter tree, dropping
 * whatever a user file had put there.
 */
#include "PresetTestSupport.h"

#include "preset_library/FactoryPresets.h"

namespace
{
using FactoryPresets = ProcessorWithPresets;

// Index i names the preset whose expected values are row i of the table below.
const juce::StringArray factoryNames { "Factory/01 Deep Foundation", "Factory/02 Bass Glue",
                                       "Factory/03 Small Speaker", "Factory/04 Wreck the Trawl" };
} // namespace

TEST_F (FactoryPresets, NewProcessorStartsCleanOnTheFirstPresetWithItsFolderInPlace)
{
    EXPECT_EQ (presets().currentPresetName, "Factory/01 Deep Foundation");
    EXPECT_EQ (juce::String (defaultPresetName), "Factory/01 Deep Foundation");
    EXPECT_FALSE (presets().isModified());
    EXPECT_TRUE (PresetLibrary::getPresetsFolder().isDirectory());
    EXPECT_EQ (PresetLibrary::getPresetsFolder().getFullPathName(),
               juce::File (juce::String (std::getenv ("XDG_CONFIG_HOME"))).getChildFile ("Torvanel/Presets").getFullPathName());

    // The first preset is the defaults.
    for (size_t i = 0; i < parameterIds.size(); ++i)
        EXPECT_FLOAT_EQ (value (parameterIds[i]), factoryPresets[0].values[i]) << parameterIds[i];
}

TEST_F (FactoryPresets, EachLoadsItsTableValuesAndBecomesCurrentAndClean)
{
    // One row per preset and one column per entry of parameterIds, in that order; each value is
    // compared within 1e-6.
    const float table[4][10] {
        { 0.45f, 0.35f, 0.20f, 0.15f, 1, 1, 0, 0, 1.0f, 0.0f },
        { 0.28f, 0.48f, 0.08f, 0.35f, 1, 1, 0, 0, 1.0f, -1.0f },
        { 0.08f, 0.62f, 0.64f, 0.18f, 1, 0, 1, 1, 0.9f, -2.5f },
        { 0.58f, 0.72f, 0.72f, 0.60f, 1, 1, 1, 1, 0.82f, -4.0f },
    };

    // Walking from the last preset down makes the first load move away from the startup values,
    // and row 0 is checked after the others have changed the parameters.
    for (int preset = 3; preset >= 0; --preset)
    {
        SCOPED_TRACE (factoryNames[preset]);
        // Dirtying mix first means the clean mark after each load can only come from the load
        // itself.
        setValue ("mix", 0.123f);
        ASSERT_TRUE (presets().loadFactoryPreset (factoryNames[preset]));
        EXPECT_EQ (presets().currentPresetName, factoryNames[preset]);
        EXPECT_FALSE (presets().isModified());

        for (size_t i = 0; i < parameterIds.size(); ++i)
            EXPECT_NEAR (value (parameterIds[i]), table[preset][i], 1.0e-6f) << parameterIds[i];
    }
}

TEST_F (FactoryPresets, OnlyExactNamesLoad)
{
    setValue ("sub", 0.9f);

    // Case, a space at either end, a missing folder prefix, the empty name and an unknown number
    // are all refused.
    for (const auto* name : { "factory/03 small speaker", "Factory/03 Small Speaker ", " Factory/03 Small Speaker",
                              "03 Small Speaker", "", "Factory/05 Nothing" })
    {
        EXPECT_FALSE (presets().loadFactoryPreset (name)) << name;
        // A refused name changes nothing: the value, the current name and the modified mark all
        // stay as they were.
        EXPECT_FLOAT_EQ (value ("sub"), 0.9f);
        EXPECT_EQ (presets().currentPresetName, defaultPresetName);
        EXPECT_TRUE (presets().isModified());
    }
}

TEST_F (FactoryPresets, ModifiedMarkFollowsTheParameters)
{
    ASSERT_TRUE (presets().loadFactoryPreset ("Factory/02 Bass Glue"));
    const auto stored = value ("movement");

    setValue ("movement", 0.5f);
    EXPECT_TRUE (presets().isModified());
    // Setting the stored value back clears the mark, so the mark is a comparison with the
    // snapshot, not a flag raised by any edit.
    setValue ("movement", stored);
    EXPECT_FALSE (presets().isModified());

    setValue ("drive", 1.0f);
    // An empty name falls back to defaultPresetName without loading that preset.
    presets().setCurrentPresetName ("");
    EXPECT_EQ (presets().currentPresetName, defaultPresetName);
    EXPECT_FALSE (presets().isModified()) << "the current values become the clean snapshot";
    EXPECT_EQ (value ("drive"), 1.0f);
}

TEST_F (FactoryPresets, InitLoadsTheBuiltInValuesEvenWithAStandInFile)
{
    setValue ("sub", 0.99f);
    // Saving under the default name writes a user file with that name.
    presets().saveUserPreset (defaultPresetName); // now a user file stands in for it
    ASSERT_TRUE (PresetLibrary::getPresetFile (defaultPresetName).existsAsFile());

    presets().loadInitPreset();
    EXPECT_FLOAT_EQ (value ("sub"), 0.45f);
    EXPECT_EQ (presets().currentPresetName, defaultPresetName);

    // loadPreset looks for the user file first, while loadInitPreset above ignores it.
    presets().loadPreset (defaultPresetName);
    EXPECT_FLOAT_EQ (value ("sub"), 0.99f) << "loading by name prefers the user file";
}

TEST_F (FactoryPresets, FactoryLoadDropsForeignContent)
{
    writePresetFile ("Odd.xml", R"(<Strange flavour="x"><PARAM id="mix" value="0.3"/><Extra/></Strange>)");
    presets().loadPreset ("Odd");
    ASSERT_EQ (value ("mix"), 0.3f);
    // A user file replaces the whole state tree, root type included.
    ASSERT_EQ (processor->parameterState.state.getType().toString(), "Strange");

    ASSERT_TRUE (presets().loadFactoryPreset ("Factory/02 Bass Glue"));
    const auto& tree = processor->parameterState.state;
    // The factory load builds a new tree instead of setting values into the foreign one: its own
    // root type, no attributes and only PARAM children.
    EXPECT_EQ (tree.getType().toString(), "Torvanel");
    EXPECT_EQ (tree.getNumProperties(), 0);
    EXPECT_EQ (tree.getNumChildren(), 10);

    for (const auto& child : tree)
        EXPECT_TRUE (child.hasType ("PARAM"));
}
