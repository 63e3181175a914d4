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
