/*
 * Checks that the editor's drawing caches never change what ends up on screen. Pictures drawn with
 * the caches are compared in three ways: against direct drawing through DirectDrawing, against the
 * framework painting behind children once their backdrops are removed, and against a freshly built
 * editor brought into the same state after each change. The fresh editor is built from the same
 * processor, so state the processor holds, such as the loaded preset, is shared. State the editor
 * holds must be replayed through freshPicture's argument.
 */
#include "EditorTestSupport.h"

#include <functional>
#include <iterator>
#include <vector>

namespace
{
class DrawingCaches : public EditorFixture
{
protected:
    using EditorChange = std::function<void (TorvanelAudioProcessorEditor&)>;

    /** What a freshly built editor of the same processor shows at the same size, after
        being brought into the same state. */
    juce::Image freshPicture (const EditorChange& bringIntoState)
    {
        // Sized before bringIntoState runs, so a change that depends on layout, such as opening
        // the value entry, sees the same bounds as on the main editor.
        auto fresh = makeEditor (*processor);
        fresh->setSize (editor->getWidth(), editor->getHeight());
        bringIntoState (*fresh);
        return renderEditor (*fresh);
    }

    // Static and taking any editor, so one function serves both as the change on the main editor
    // and as its replay on the fresh one.
    static void openValueEntry (TorvanelAudioProcessorEditor& e)
    {
        auto& depth = EditorAccess::depthKnob (e);
        depth.mouseDoubleClick (makeMouseEvent (depth));
    }
};
} // namespace

TEST_F (DrawingCaches, CachedPicturesMatchDirectDrawingAtEverySizeAndScale)
{
    struct Case { int width; float scale; };

    for (const auto& [width, scale] : { Case { 960, 1.0f }, Case { 1280, 1.0f }, Case { 1920, 1.0f },
                                        Case { 1280, 1.5f }, Case { 960, 2.0f } })
    {
        // Heights follow 16:9 by integer division. At scale 1.5 the 1280 x 720 editor renders into
        // a 1920 x 1080 image.
        editor->setSize (width, width * 9 / 16);
        // Drawn before DirectDrawing exists, so this picture uses the caches. The second render
        // below bypasses them, and the caches are switched back on when direct goes out of scope
        // at the end of each pass.
        const auto cached = renderEditor (*editor, scale);

        DirectDrawing direct;
        EXPECT_LE (pixel_probe::maxChannelDifference (cached, renderEditor (*editor, scale)), 1)
            << width << " wide at scale " << scale;
    }
}

TEST_F (DrawingCaches, OpaqueChildrenShowThePanelBehindTheirCornersExactly)
{
    struct Case { int width; float scale; };
    // The 1000-wide case gives a height of 562 (9000 / 16 rounded down) and, at scale 1.25, a 1250
    // x 703 image, where edges fall on fractional pixels.
    const Case cases[] = { { 960, 1.0f }, { 1280, 1.0f }, { 1920, 1.0f }, { 1280, 1.5f }, { 1000, 1.25f } };
    std::vector<juce::Image> withBackdrops;

    for (const auto& [width, scale] : cases)
    {
        editor->setSize (width, width * 9 / 16);
        withBackdrops.push_back (renderEditor (*editor, scale));
    }

    // The display must be opaque while it has its backdrop, and the input meter not opaque once
    // its backdrop is gone. In the second pass the framework therefore paints the panel behind the
    // children, and an exact match (0) shows the backdrops reproduce that panel.
    ASSERT_TRUE (EditorAccess::massDisplay (*editor).isOpaque());
    EditorAccess::removeBackdrops (*editor);
    ASSERT_FALSE (EditorAccess::inputMeter (*editor).isOpaque());

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        editor->setSize (cases[i].width, cases[i].width * 9 / 16);
        EXPECT_EQ (pixel_probe::maxChannelDifference (withBackdrops[i], renderEditor (*editor, cases[i].scale)), 0)
            << cases[i].width << " wide at scale " << cases[i].scale;
    }
}

TEST_F (DrawingCaches, PictureAfterEachChangeMatchesAFreshEditorsPicture)
{
    const auto nothing = [] (TorvanelAudioProcessorEditor&) {};

    struct Change
    {
        const char* name;
        EditorChange apply;
        EditorChange sameStateForFreshEditor;
    };

    const Change changes[] = {
        { "shrink to 960 x 540", [] (auto& e) { e.setSize (960, 540); }, nothing },
        { "grow to 1920 x 1080", [] (auto& e) { e.setSize (1920, 1080); }, nothing },
        { "back to 1280 x 720", [] (auto& e) { e.setSize (1280, 720); }, nothing },
        { "value entry opens", openValueEntry, openValueEntry },
        { "value entry closes", [] (auto& e) { EditorAccess::valueEditor (e).onEscapeKey(); }, nothing },
        { "preset label changes",
          [this] (auto& e)
          {
              processor->presetLibrary.loadPreset ("Factory/02 Bass Glue");
              // The label is taken up on the editor's timer tick, which is run here directly
              // rather than by waiting for the timer.
              EditorAccess::tick (e);
          },
          nothing },
        { "preset becomes modified",
          [this] (auto& e)
          {
              parameter ("bite").setValueNotifyingHost (0.9f);
              EditorAccess::tick (e);
          },
          nothing },
    };

    renderEditor (*editor); // fills every cache before the first change

    for (const auto& change : changes)
    {
        // Changes accumulate on the main editor in array order, while each fresh editor replays
        // only its own sameStateForFreshEditor. Closing the value entry is therefore compared
        // against an editor that never opened it.
        change.apply (*editor);
        EXPECT_LE (pixel_probe::maxChannelDifference (renderEditor (*editor), freshPicture (change.sameStateForFreshEditor)), 1)
            << change.name;
    }
}
