// Its own executable: the overlay picture is made to fail to decode before anything draws.

#include "MassDisplayPaintSupport.h"

#include <gtest/gtest.h>

using namespace massdisplay_test;

TEST (MassDisplayWithoutOverlay, SkipsThePictureAndDrawsTheRestAtFullStrength)
{
    editor_internal::failEmbeddedImageDecodesForTesting();
    ASSERT_FALSE (editor_internal::getOverlayImage().isValid());

    Rig rig (48000.0);
    expectOverlayRegion (paintDisplay (*rig.display, 960, 302), { 210, 106, 170, 42 }, 0.015f);

    Tone input (40.0, 48000.0, 0.5f);
    for (int i = 0; i < 60; ++i)
        rig.tick (input.next (1600));

    expectSaturatedGlowShows (*rig.display);
}

TEST (MassDisplayWithoutOverlay, KeptLayersShowNoPictureEither)
{
    editor_internal::failEmbeddedImageDecodesForTesting();

    Rig rig (48000.0);
    Tone input (45.0, 48000.0, 0.4f), added (90.0, 48000.0, 0.3f);

    for (int i = 0; i < 40; ++i)
    {
        const auto in = input.next (1600);
        rig.tick (in, plus (in, added.next (1600)));
    }

    ASSERT_GT (rig.display->getMassLevel(), 0.5f) << "a picture would show clearly";

    for (const auto& [width, height] : { std::pair { 960, 302 }, { 1440, 453 } })
    {
        const auto [kept, generic] = paintWithAndWithoutLayers (*rig.display, width, height, 1.0f);
        EXPECT_LE (largestChannelDifference (kept, generic), 1) << width;
    }
}
