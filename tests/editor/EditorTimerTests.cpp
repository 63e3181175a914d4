/*
 * Checks which areas the editor asks to repaint on each timer tick. RepaintRecorder is installed
 * as the editor's cached image, so every invalidation of the editor, including ones its children
 * pass up, reaches it. tickAndRecord runs one tick and drops the display's and meters' own areas,
 * leaving only the repaints the editor itself asked for.
 */
#include "EditorTestSupport.h"

namespace
{
/** Sits in the editor's repaint path and records every area the editor asks to repaint,
    including areas its children pass up. */
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    // paint draws the component normally, so installing the recorder changes what is recorded but
    // not how the editor looks.
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, true); }
    // Returning true lets the repaint still go on to the window.
    bool invalidateAll() override { areas.add (component.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
    void releaseResources() override {}

    /** The repaints that are not the display's and the meters' own per-tick ones. */
    juce::Array<juce::Rectangle<int>> editorAreas (const juce::Array<juce::Rectangle<int>>& childAreas) const
    {
        juce::Array<juce::Rectangle<int>> result;
        // Filtering is by exact rectangle, so a repaint that only overlaps a child's area stays in
        // the result.
        for (auto& a : areas)
            if (! childAreas.contains (a))
                result.add (a);
        return result;
    }

    juce::Array<juce::Rectangle<int>> areas;

private:
    juce::Component& component;
};

juce::Array<juce::Rectangle<int>> only (juce::Rectangle<int> area)
{
    juce::Array<juce::Rectangle<int>> areas;
    areas.add (area);
    return areas;
}

class EditorTimer : public EditorFixture
{
protected:
    EditorTimer()
    {
        // Made visible because the framework drops repaint requests from an invisible component.
        editor->setVisible (true);
        editor->setCachedComponentImage (recorder);
        updateChildAreas();
    }

    void updateChildAreas()
    {
        // Rebuilt before every tick because a resize moves the children.
        childAreas.clearQuick();
        childAreas.add (EditorAccess::massDisplay (*editor).getBounds());
        childAreas.add (EditorAccess::inputMeter (*editor).getBounds());
        childAreas.add (EditorAccess::outputMeter (*editor).getBounds());
    }

    juce::Array<juce::Rectangle<int>> tickAndRecord()
    {
        updateChildAreas();
        recorder->areas.clear();
        EditorAccess::tick (*editor);
        return recorder->editorAreas (childAreas);
    }

    // Initialised after the base fixture has made editor, so *editor is valid here.
    RepaintRecorder* recorder = new RepaintRecorder (*editor); // owned by the editor once set
    juce::Array<juce::Rectangle<int>> childAreas;
};
} // namespace

TEST_F (EditorTimer, EveryTickRepaintsDisplayAndMetersOnly)
{
    // The first tick absorbs whatever the newly built editor still had to repaint.
    tickAndRecord();
    recorder->areas.clear();
    EditorAccess::tick (*editor);

    // Compares the unfiltered areas, so any extra repaint or a different order fails.
    EXPECT_EQ (recorder->areas, childAreas) << "in this order, and nothing else while nothing changed";
}

TEST_F (EditorTimer, LabelChangeRepaintsTheTopStripOnce)
{
    tickAndRecord();
    processor->presetLibrary.loadPreset ("Factory/02 Bass Glue");

    // The preset load changes the label, so the next tick repaints the 1280 x 122 top strip
    // exactly once, and the tick after that finds nothing new.
    EXPECT_EQ (tickAndRecord(), only ({ 0, 0, 1280, 122 }));
    EXPECT_EQ (EditorAccess::storedLabelText (*editor), "02  BASS GLUE");
    EXPECT_TRUE (tickAndRecord().isEmpty());

    editor->setSize (960, 540);
    processor->parameterState.getParameter ("bite")->setValueNotifyingHost (0.9f);
    // At 960 x 540 the strip is expected to be 91 tall; 122 x 0.75 would give 91.5. Modifying a
    // parameter after the preset load changes the label again.
    EXPECT_EQ (tickAndRecord(), only ({ 0, 0, 960, 91 }));
}

TEST_F (EditorTimer, ReadOutFlagChangesRepaintTheWholeEditorOnce)
{
    auto& depth = EditorAccess::depthKnob (*editor);
    auto& mix = EditorAccess::mixKnob (*editor);
    tickAndRecord();

    // Setting pressed shows a read-out, and going from no read-out to one repaints the whole
    // editor once.
    depth.pressed = true;
    EXPECT_EQ (tickAndRecord(), only (editor->getLocalBounds()));
    EXPECT_TRUE (tickAndRecord().isEmpty());

    // While one read-out shows, another one ending repaints nothing.
    EditorAccess::setHover (*editor, &mix, juce::Time::getMillisecondCounter() + 1000u);
    // A hover deadline a second ahead starts a second read-out; the one a millisecond behind ends
    // it. Both happen while depth's read-out stays up.
    EXPECT_TRUE (tickAndRecord().isEmpty());
    EditorAccess::setHover (*editor, &mix, juce::Time::getMillisecondCounter() - 1u);
    EXPECT_TRUE (tickAndRecord().isEmpty());

    depth.pressed = false;
    EXPECT_EQ (tickAndRecord(), only (editor->getLocalBounds()));
    EXPECT_TRUE (tickAndRecord().isEmpty());
}

TEST_F (EditorTimer, KnobActivityRepaintsOnlyItsReadOutStrip)
{
    auto& output = EditorAccess::outputKnob (*editor);
    // The read-out strip of the output knob, which is the only area its click may repaint.
    const auto strip = EditorAccess::popupBounds (*editor, output);

    recorder->areas.clear();
    output.mouseDown (makeMouseEvent (output));
    output.mouseUp (makeMouseEvent (output));

    // At least one repaint must have been asked for, and every one must be exactly that strip.
    ASSERT_FALSE (recorder->areas.isEmpty());
    for (auto& area : recorder->areas)
        EXPECT_EQ (area, strip);
}
