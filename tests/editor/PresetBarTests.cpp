/*
 * Tests the editor's preset bar: the label text, the step buttons, Init, Save and the preset menu,
 * all against a presets folder that is emptied before and after each test. The fixture recreates
 * the folder in its constructor. Its destructor closes any open popup menu and runs the message
 * loop before deleting the folder, so that queued menu callbacks run first. Helpers read the label
 * and the current name. openMenuItems finds the open popup through accessibility handlers, so
 * tests can read titles and ticks and press items the way a screen reader would. Menu tests need
 * the editor shown as the active window, and they run the message loop so that results can arrive.
 */
#include "EditorTestSupport.h"

#include "preset_library/PresetLibrary.h"

#include <functional>

namespace
{
class PresetBar : public EditorFixture
{
protected:
    // An empty folder leaves only the factory presets listed. The tests below count four of them,
    // since one user preset makes five.
    PresetBar() { PresetLibrary::getPresetsFolder().deleteRecursively(); PresetLibrary::getPresetsFolder().createDirectory(); }
    ~PresetBar() override
    {
        // Dismissing and running the loop before deleting the folder lets a dismissed menu's
        // callback run while the processor and the files are still in place.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopFor (20);
        PresetLibrary::getPresetsFolder().deleteRecursively();
    }

    PresetLibrary& presets() { return processor->presetLibrary; }
    juce::String label() { return EditorAccess::presetLabelText (*editor); }
    juce::String current() { return presets().currentPresetName; }

    // Loads the init preset afterwards, so the test goes on from entry 01 rather than from the
    // preset it just wrote.
    void writeUserPreset (const juce::String& name)
    {
        processor->presetLibrary.saveUserPreset (name);
        processor->presetLibrary.loadInitPreset();
    }

    /** The open preset menu's items as a screen reader sees them: text and tick. */
    static std::vector<juce::AccessibilityHandler*> openMenuItems()
    {
        // Scans every top-level desktop component for one with the popupMenu role, and returns the
        // menuItem children of the first match. It returns an empty vector when no menu is open.
        // The returned handlers belong to that menu's components and are only usable while the
        // menu window exists.
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i))
                if (auto* handler = window->getAccessibilityHandler())
                    if (handler->getRole() == juce::AccessibilityRole::popupMenu)
                    {
                        std::vector<juce::AccessibilityHandler*> items;
                        for (auto* child : window->getChildren())
                            if (auto* item = child->getAccessibilityHandler())
                                if (item->getRole() == juce::AccessibilityRole::menuItem)
                                    items.push_back (item);
                        return items;
                    }

        return {};
    }

    // A failed ASSERT_TRUE here only returns from this helper, not from the test. The 50 ms loop
    // lets the menu appear before openMenuItems looks for it.
    void showMenu()
    {
        ASSERT_TRUE (showAsActiveWindow (*editor));
        EditorAccess::presetMenuButton (*editor).onClick();
        runMessageLoopFor (50);
    }
};
} // namespace

// The label is the one-based list position padded to two digits, then two spaces, then the
// upper-cased name. " *" is added while a parameter differs from the loaded preset, and putting
// bite back to its stored value removes the mark.
TEST_F (PresetBar, LabelShowsNumberNameAndModifiedMark)
{
    EXPECT_EQ (label(), "01  DEEP FOUNDATION");

    presets().loadPreset ("Factory/02 Bass Glue");
    EXPECT_EQ (label(), "02  BASS GLUE");

    auto& bite = parameter ("bite");
    const auto stored = bite.getValue();
    bite.setValueNotifyingHost (stored + 0.1f);
    EXPECT_EQ (label(), "02  BASS GLUE *");
    bite.setValueNotifyingHost (stored);
    EXPECT_EQ (label(), "02  BASS GLUE");

    // A name that is not in the list has index -1, which is shown as position 01.
    presets().setCurrentPresetName ("Live/Gone Preset");
    EXPECT_EQ (label(), "01  LIVE/GONE PRESET") << "a name missing from the list shows 01";
}

// Four factory presets plus "Mine" make five entries, with Mine last. From 01, next goes to 02.
// Previous twice goes to 01 and then wraps to Mine. Next then wraps back to 01.
TEST_F (PresetBar, StepsWrapAroundAndStartFromZeroForUnknownNames)
{
    writeUserPreset ("Mine");
    const auto names = PresetLibrary::getPresetNames();
    ASSERT_EQ (names.size(), 5);

    auto& next = EditorAccess::nextPresetButton (*editor);
    auto& previous = EditorAccess::previousPresetButton (*editor);

    next.onClick();
    EXPECT_EQ (current(), "Factory/02 Bass Glue");
    previous.onClick();
    previous.onClick();
    EXPECT_EQ (current(), "Mine") << "< on the first entry loads the last";
    next.onClick();
    EXPECT_EQ (current(), "Factory/01 Deep Foundation") << "> on the last entry loads the first";

    // An unknown name steps as if it sat at index 0: next loads names[1], and previous wraps from
    // 0 to names[4].
    presets().setCurrentPresetName ("Unknown/Thing");
    next.onClick();
    EXPECT_EQ (current(), names[1]);
    presets().setCurrentPresetName ("Unknown/Thing");
    previous.onClick();
    EXPECT_EQ (current(), names[4]);
}

// The user file saved under the first factory name holds sub = 0. Init must still apply the
// built-in 0.45 and show 01, and stepping from there must still reach 02.
TEST_F (PresetBar, InitLoadsTheFirstFactoryPresetEvenWithAStandIn)
{
    parameter ("sub").setValueNotifyingHost (0.0f);
    processor->presetLibrary.saveUserPreset ("Factory/01 Deep Foundation");
    presets().loadPreset ("Factory/03 Small Speaker");

    EditorAccess::initButton (*editor).onClick();
    EXPECT_EQ (label(), "01  DEEP FOUNDATION");
    EXPECT_NEAR (plainValue ("sub"), 0.45f, 1.0e-6f) << "the built-in values, not the stand-in file's";

    EditorAccess::nextPresetButton (*editor).onClick();
    EXPECT_EQ (current(), "Factory/02 Bass Glue");
}

// Saving a modified factory preset writes a file under the same name. The list stays at four
// because that file takes the factory entry's place, and the mark is cleared.
TEST_F (PresetBar, SaveWritesTheCurrentNameAndClearsTheMark)
{
    presets().loadPreset ("Factory/03 Small Speaker");
    parameter ("mix").setValueNotifyingHost (0.5f);
    EXPECT_EQ (label(), "03  SMALL SPEAKER *");

    EditorAccess::saveButton (*editor).onClick();

    EXPECT_TRUE (PresetLibrary::getPresetFile ("Factory/03 Small Speaker").existsAsFile());
    EXPECT_EQ (label(), "03  SMALL SPEAKER");
    EXPECT_EQ (PresetLibrary::getPresetNames().size(), 4) << "the file stands in for the factory preset";
}

// A 300-character name cannot be written, so the mark stays. Because the name is not listed, the
// number is 01.
TEST_F (PresetBar, SaveThatWritesNothingKeepsTheMark)
{
    // A name restored from a host's state can be one that no file may have.
    const auto tooLong = juce::String::repeatedString ("n", 300);
    presets().setCurrentPresetName (tooLong);
    parameter ("mix").setValueNotifyingHost (0.5f);

    EditorAccess::saveButton (*editor).onClick();
    EditorAccess::tick (*editor);

    EXPECT_EQ (EditorAccess::storedLabelText (*editor), "01  " + tooLong.toUpperCase() + " *");
}

// For a top-level name and a nested name, each file change is followed by one tick. The label is
// then read from storedLabelText, which the tick refreshed. "listed" says whether the name should
// appear in the list after that change.
TEST_F (PresetBar, LabelFollowsPresetFilesAddedRemovedAndRenamedAtTheNextTick)
{
    writeUserPreset ("Top");
    writeUserPreset ("Bank/Deep/Mine");
    writeUserPreset ("Bank/Other");

    for (const juce::String name : { "Top", "Bank/Deep/Mine" })
    {
        presets().loadPreset (name);
        const auto file = PresetLibrary::getPresetFile (name);
        const auto renamed = file.getSiblingFile ("Renamed.xml");

        const struct { const char* change; std::function<void()> apply; bool listed; } steps[] {
            { "renamed",      [&] { file.moveFileTo (renamed); },   false },
            { "renamed back", [&] { renamed.moveFileTo (file); },   true },
            { "removed",      [&] { file.deleteFile(); },           false },
            { "added",        [&] { file.replaceWithText ("<Torvanel/>"); }, true },
        };

        for (const auto& step : steps)
        {
            step.apply();
            EditorAccess::tick (*editor);

            const auto names = PresetLibrary::getPresetNames();
            ASSERT_EQ (names.contains (name), step.listed) << name << " " << step.change;
            // An index of 3 gives "04". An absent name gives indexOf -1, which jmax raises to 0,
            // giving "01".
            const auto number = juce::String (juce::jmax (0, names.indexOf (name)) + 1).paddedLeft ('0', 2);
            EXPECT_EQ (EditorAccess::storedLabelText (*editor), number + "  " + name.toUpperCase()) << name << " " << step.change;
        }
    }
}

// 97 user presets plus four factory ones make 101 names. Index 98 shows "99" and index 99 shows
// "100", so the number is padded to at least two digits but never cut short.
TEST_F (PresetBar, NumbersGrowToThreeDigits)
{
    for (int i = 0; i < 97; ++i)
        writeUserPreset ("P" + juce::String (i).paddedLeft ('0', 3));

    const auto names = PresetLibrary::getPresetNames();
    ASSERT_EQ (names.size(), 101);

    presets().loadPreset (names[98]);
    EXPECT_EQ (label(), "99  " + names[98].toUpperCase());
    presets().loadPreset (names[99]);
    EXPECT_EQ (label(), "100  " + names[99].toUpperCase());
}

// Menu titles are display names: factory items lose their folder and number prefix, while user
// items keep their folder path. Exactly one item is ticked, the loaded Bass Glue at index 1.
// Pressing item 4 loads Live/Club once the loop has run.
TEST_F (PresetBar, MenuListsDisplayNamesWithOneTickAndLoadsTheChosenItem)
{
    writeUserPreset ("Live/Club");
    presets().loadPreset ("Factory/02 Bass Glue");

    showMenu();
    auto items = openMenuItems();
    ASSERT_EQ (items.size(), 5u);

    const juce::StringArray expectedTitles { "Deep Foundation", "Bass Glue", "Small Speaker", "Wreck the Trawl", "Live/Club" };
    for (size_t k = 0; k < items.size(); ++k)
    {
        EXPECT_EQ (items[k]->getTitle(), expectedTitles[(int) k]);
        EXPECT_EQ (items[k]->getCurrentState().isChecked(), k == 1) << k;
    }

    items[4]->getActions().invoke (juce::AccessibilityActionType::press);
    runMessageLoopFor (50);
    EXPECT_EQ (current(), "Live/Club");
}

// Dismissing the menu leaves the edit in place. Choosing the already-ticked item reloads the
// preset and clears the modified state.
TEST_F (PresetBar, ChoosingTheTickedItemReloadsItAndDismissingDoesNothing)
{
    presets().loadPreset ("Factory/04 Wreck the Trawl");
    parameter ("drive").setValueNotifyingHost (0.0f);
    ASSERT_TRUE (presets().isModified());

    showMenu();
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (50);
    EXPECT_TRUE (presets().isModified());

    showMenu();
    auto items = openMenuItems();
    ASSERT_EQ (items.size(), 4u);
    items[3]->getActions().invoke (juce::AccessibilityActionType::press);
    runMessageLoopFor (50);
    EXPECT_FALSE (presets().isModified());
}

// The press is queued, then the editor is destroyed before the loop delivers it. Nothing may load,
// so the first preset stays current.
TEST_F (PresetBar, MenuResultArrivingAfterItsEditorWasDestroyedDoesNothing)
{
    showMenu();
    auto items = openMenuItems();
    ASSERT_EQ (items.size(), 4u);

    // The choice is delivered asynchronously; the editor goes before it arrives.
    items[2]->getActions().invoke (juce::AccessibilityActionType::press);
    editor.reset();
    runMessageLoopFor (50);

    EXPECT_EQ (current(), "Factory/01 Deep Foundation");
}

// The press is sent only if the orphaned menu still shows more than two items. In either case
// nothing loads, and the menu has closed once the loop runs.
TEST_F (PresetBar, MenuLeftOpenByADestroyedEditorIsHarmless)
{
    showMenu();
    ASSERT_FALSE (openMenuItems().empty());

    // JUCE closes such a menu at the next mouse movement; until then a choice is ignored.
    editor.reset();
    runMessageLoopFor (50);

    if (auto items = openMenuItems(); items.size() > 2)
        items[2]->getActions().invoke (juce::AccessibilityActionType::press);

    runMessageLoopFor (50);
    EXPECT_TRUE (openMenuItems().empty());
    EXPECT_EQ (current(), "Factory/01 Deep Foundation");
}
