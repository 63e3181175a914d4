#include "ArtworkTestSupport.h"
#include "editor/EmbeddedImages.h"

namespace
{
using namespace editor_internal;

// How each picture is left out of the drawing is checked with the drawing code; here the
// failure itself: the images stay invalid, nothing is retried, and the editor still paints.
TEST (EmbeddedImageFailure, UndecodablePicturesStayInvalidAndAreNeverRetried)
{
    ASSERT_EQ (getEmbeddedImageDecodeCount(), 0) << "the seam must act before the first decode";
    failEmbeddedImageDecodesForTesting();

    TorvanelAudioProcessor first, second;
    for (auto* processor : { &first, &second, &first })
    {
        const auto snapshot = artwork_test::paintFreshEditor (*processor);
        ASSERT_TRUE (snapshot.isValid());
        EXPECT_GT (snapshot.getWidth(), 0);
    }
    EXPECT_LE (getEmbeddedImageDecodeCount(), 3);

    for (int round = 0; round < 3; ++round)
    {
        EXPECT_FALSE (getChassisImage().isValid());
        EXPECT_FALSE (getKnobFaceImage().isValid());
        EXPECT_FALSE (getOverlayImage().isValid());
    }
    EXPECT_EQ (getEmbeddedImageDecodeCount(), 3) << "each picture is tried exactly once";

    const auto snapshot = artwork_test::paintFreshEditor (second);
    EXPECT_TRUE (snapshot.isValid());
    EXPECT_EQ (getEmbeddedImageDecodeCount(), 3);
}
} // namespace
