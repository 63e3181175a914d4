/*
 * Checks the editor's own painting apart from its children: paint draws the background panel, and
 * paintOverChildren draws captions and scale marks. Each test renders one of these layers into an
 * image and inspects pixels. Repeated paints must match exactly, chosen points must have given
 * colours, and captions must follow each knob's read-out or edit state.
 */
#include "EditorTestSupport.h"
#include "support/PixelProbe.h"

#include <set>

namespace
{
class PanelPainting : public EditorFixture
{
protected:
    juce::Image renderPanel()
    {
        // Calls paint directly, so no child is drawn and the image holds only the panel layer.
        return pixel_probe::render (editor->getWidth(), editor->getHeight(), [this] (juce::Graphics& g) { editor->paint (g); });
    }

    juce::Image renderLabels()
    {
        return pixel_probe::render (editor->getWidth(), editor->getHeight(),
                                    [this] (juce::Graphics& g) { editor->paintOverChildren (g); });
    }

    static bool identical (const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes count as different before any pixel is read.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // A pixel counts as inked when its alpha is above zero; only the given area is scanned.
    static int countInkedPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++count;
        return count;
    }
};
} // namespace

TEST_F (PanelPainting, RepeatedPaintsOfOneSizeAreIdenticalAndKeepNoState)
{
    const auto first = renderPanel();
    // A second paint at the same size must be identical, and so must a paint after going to 960 x
    // 540 and back, so nothing a paint or a resize leaves behind changes the next picture.
    EXPECT_TRUE (identical (first, renderPanel()));

    editor->setSize (960, 540);
    const auto small = renderPanel();
    EXPECT_EQ (small.getWidth(), 960);

    editor->setSize (1280, 720);
    EXPECT_TRUE (identical (first, renderPanel()));
}

TEST_F (PanelPainting, PaintsBackgroundPanelAndPresetDisplay)
{
    const auto image = renderPanel();

    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour (0xff020a0b)) << "background outside the panel";
    // (0, 719) is the bottom-left pixel at the default height of 720.
    EXPECT_EQ (image.getPixelAt (0, 719), juce::Colour (0xff020a0b));

    // The amber face of the preset display, between two scan lines and clear of the label text.
    const auto face = image.getPixelAt (501, 40);
    EXPECT_GT (face.getRed(), 200);
    EXPECT_GT (face.getGreen(), 140);
    EXPECT_LT (face.getBlue(), 100);

    // The panel body's gradient darkens towards the bottom.
    const auto top = image.getPixelAt (640, 150);
    const auto bottom = image.getPixelAt (640, 700);
    // Compared on green plus blue at x = 640, between rows 150 and 700.
    EXPECT_GT (top.getGreen() + top.getBlue(), bottom.getGreen() + bottom.getBlue());
}

TEST_F (PanelPainting, ChassisTextureVariesAlongTheGradientsRows)
{
    const auto image = renderPanel();
    std::set<juce::uint32> colours;

    // 880 pixels of row 300 are sampled.
    for (int x = 200; x < 1080; ++x) // behind the energy display: only panel layers there
        colours.insert (image.getPixelAt (x, 300).getARGB());

    // More than 20 distinct colours show the row is not a flat fill.
    EXPECT_GT (colours.size(), 20u);
}

TEST_F (PanelPainting, EditedKnobKeepsItsScaleMarksButShowsNoCaption)
{
    auto& depth = EditorAccess::depthKnob (*editor);
    auto& weight = EditorAccess::weightKnob (*editor);
    const auto depthCaption = EditorAccess::popupBounds (*editor, depth);
    const auto weightCaption = EditorAccess::popupBounds (*editor, weight);
    // A 22 x 14 box at the knob's lower left that reaches 7 pixels below its bottom edge, where
    // its zero mark is drawn.
    const auto depthZeroMark = juce::Rectangle<int> (depth.getX() + 8, depth.getBottom() - 7, 22, 14);

    const auto before = renderLabels();
    EXPECT_GT (countInkedPixels (before, depthCaption), 0);
    EXPECT_GT (countInkedPixels (before, depthZeroMark), 0);

    depth.mouseDoubleClick (makeMouseEvent (depth));
    const auto editing = renderLabels();

    // While depth is being edited its caption strip holds no ink, its zero mark keeps exactly the
    // same ink count, and the weight caption is still drawn.
    EXPECT_EQ (countInkedPixels (editing, depthCaption), 0);
    EXPECT_EQ (countInkedPixels (editing, depthZeroMark), countInkedPixels (before, depthZeroMark));
    EXPECT_GT (countInkedPixels (editing, weightCaption), 0);
}

TEST_F (PanelPainting, CaptionShowsTheValueWhileItsReadOutIsActive)
{
    auto& mix = EditorAccess::mixKnob (*editor);
    const auto caption = EditorAccess::popupBounds (*editor, mix);
    const auto nameInk = countInkedPixels (renderLabels(), caption);

    mix.pressed = true; // "MIX" becomes "100%"
    const auto valueImage = renderLabels();
    // Reset right after rendering so the read-out does not stay on for the rest of the test.
    mix.pressed = false;

    // Only the ink counts are compared, since the value text and the name text ink different
    // numbers of pixels.
    EXPECT_NE (countInkedPixels (valueImage, caption), nameInk);

    // The read-out is drawn brighter than the sand-coloured name.
    int brightest = 0;
    for (int y = caption.getY(); y < caption.getBottom(); ++y)
        for (int x = caption.getX(); x < caption.getRight(); ++x)
            brightest = juce::jmax (brightest, (int) valueImage.getPixelAt (x, y).getBlue());

    EXPECT_GT (brightest, 0xa3);
}
