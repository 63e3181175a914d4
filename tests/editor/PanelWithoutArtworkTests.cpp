#include "EditorTestSupport.h"
#include "support/PixelProbe.h"

#include "editor/EmbeddedImages.h"

#include <map>

namespace
{
/** How many pixels of one row away from every drawn detail share the row's commonest colour.
    The panel's gradient runs top to bottom, so a row of bare gradient is one colour apart
    from a few speckles; the chassis texture varies along it. */
float shareOfCommonestColour (TorvanelAudioProcessorEditor& editor, int y)
{
    const auto image = pixel_probe::render (editor.getWidth(), editor.getHeight(),
                                            [&editor] (juce::Graphics& g) { editor.paint (g); });

    std::map<juce::uint32, int> counts;
    const int x0 = 200, x1 = 1080; // behind the energy display: only panel layers there

    for (int x = x0; x < x1; ++x)
        ++counts[image.getPixelAt (x, y).getARGB()];

    int commonest = 0;
    for (auto& [colour, count] : counts)
        commonest = juce::jmax (commonest, count);

    return (float) commonest / (float) (x1 - x0);
}
} // namespace

TEST (PanelWithoutArtwork, MissingChassisImageLeavesTheBareGradient)
{
    editor_internal::failEmbeddedImageDecodesForTesting();

    TorvanelAudioProcessor processor;
    auto editor = std::unique_ptr<TorvanelAudioProcessorEditor> (
        dynamic_cast<TorvanelAudioProcessorEditor*> (processor.createEditor()));

    EXPECT_GT (shareOfCommonestColour (*editor, 300), 0.98f);
    EXPECT_FALSE (editor_internal::getChassisImage().isValid());
}

TEST (PanelWithoutArtwork, CachedPictureMatchesDirectDrawing)
{
    editor_internal::failEmbeddedImageDecodesForTesting();

    TorvanelAudioProcessor processor;
    auto editor = std::unique_ptr<TorvanelAudioProcessorEditor> (
        dynamic_cast<TorvanelAudioProcessorEditor*> (processor.createEditor()));

    const auto cached = renderEditor (*editor); // the first paint finds every image invalid
    ASSERT_FALSE (editor_internal::getChassisImage().isValid());

    DirectDrawing direct;
    EXPECT_LE (pixel_probe::maxChannelDifference (cached, renderEditor (*editor)), 1);
}
