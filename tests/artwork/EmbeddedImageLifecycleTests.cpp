#include "ArtworkTestSupport.h"
#include "editor/EmbeddedImages.h"

#include <functional>

namespace
{
using namespace editor_internal;

// True when the image was decoded before this call (the call then decodes nothing).
bool wasAlreadyDecoded (const std::function<const juce::Image&()>& accessor)
{
    const auto before = getEmbeddedImageDecodeCount();
    accessor();
    return getEmbeddedImageDecodeCount() == before;
}

// The decodes are process-wide and happen once, so the whole life is walked in one test.
TEST (EmbeddedImages, DecodeOnFirstPaintOnlyAndOnceForAllEditorsAndProcessors)
{
    ASSERT_EQ (getEmbeddedImageDecodeCount(), 0) << "something decoded before any editor existed";

    {
        TorvanelAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        for (const auto& size : { juce::Point<int> (960, 540), juce::Point<int> (1920, 1080), juce::Point<int> (1280, 720) })
            editor->setSize (size.x, size.y);
        EXPECT_EQ (getEmbeddedImageDecodeCount(), 0) << "an editor that is never shown decodes nothing";
    }
    EXPECT_EQ (getEmbeddedImageDecodeCount(), 0);

    // Open, close and reopen editors of two plug-in instances, painting each one.
    TorvanelAudioProcessor first, second;
    for (auto* processor : { &first, &second, &first, &second, &first })
    {
        const auto snapshot = artwork_test::paintFreshEditor (*processor);
        EXPECT_TRUE (snapshot.isValid());
        EXPECT_LE (getEmbeddedImageDecodeCount(), 3);
    }

    // Painting an editor with its knobs and energy display needs all three pictures.
    EXPECT_TRUE (wasAlreadyDecoded (getChassisImage)) << "the panel paint did not use the chassis texture";
    EXPECT_TRUE (wasAlreadyDecoded (getKnobFaceImage)) << "the knobs did not use the knob face";
    EXPECT_TRUE (wasAlreadyDecoded (getOverlayImage)) << "the energy display did not use the overlay";
    EXPECT_EQ (getEmbeddedImageDecodeCount(), 3) << "a picture was decoded more than once";

    artwork_test::paintFreshEditor (second);
    EXPECT_EQ (getEmbeddedImageDecodeCount(), 3);

    struct Expected
    {
        const juce::Image& image;
        int width, height;
        juce::Image::PixelFormat format;
    };
    for (const auto& e : { Expected { getChassisImage(), 1672, 940, juce::Image::RGB },
                           Expected { getKnobFaceImage(), 1270, 1239, juce::Image::ARGB },
                           Expected { getOverlayImage(), 1916, 821, juce::Image::ARGB } })
    {
        ASSERT_TRUE (e.image.isValid());
        EXPECT_EQ (e.image.getWidth(), e.width);
        EXPECT_EQ (e.image.getHeight(), e.height);
        EXPECT_EQ (e.image.getFormat(), e.format);
    }
}
} // namespace
