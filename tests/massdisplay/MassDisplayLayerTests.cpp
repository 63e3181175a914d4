// The overlay and the glow are kept as layers at the plot's device resolution between
// paints. Whatever was painted before, the picture must be the one the generic scaled image
// fill gives, to within one step of rounding per channel.

#include "MassDisplayPaintSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace massdisplay_test;

namespace
{
/** Bass in and more bass added: both glows lit and the overlay near full strength. */
void feedBass (Rig& rig, int ticks)
{
    Tone input (45.0, 48000.0, 0.4f), added (90.0, 48000.0, 0.3f);

    for (int i = 0; i < ticks; ++i)
    {
        const auto in = input.next (1600);
        rig.tick (in, plus (in, added.next (1600)));
    }
}

struct Size
{
    int width, height;
    float scale;
};
} // namespace

TEST (MassDisplayLayers, MatchTheGenericFillAtEverySizeAndScale)
{
    Rig rig (48000.0);
    feedBass (rig, 40);
    ASSERT_GT (rig.display->getMassLevel(), 0.5f);

    // The display at the editor's smallest, default and largest sizes, odd sizes, a plot too
    // small to draw, and display scales whose plot lies on whole device pixels or not.
    for (const auto& size : { Size { 718, 226, 1.0f }, { 960, 302, 1.0f }, { 1440, 453, 1.0f }, { 333, 171, 1.0f },
                              { 100, 80, 1.0f }, { 960, 302, 2.0f }, { 960, 302, 1.5f }, { 718, 226, 1.25f } })
    {
        const auto [kept, generic] = paintWithAndWithoutLayers (*rig.display, size.width, size.height, size.scale);
        EXPECT_LE (largestChannelDifference (kept, generic), 1) << size.width << " x " << size.height << " at " << size.scale;
    }
}

TEST (MassDisplayLayers, FollowResizesBothWaysAndEveryNewGlow)
{
    // A display that has not painted yet, fed the same samples, builds its layers anew.
    const auto freshPicture = [] (std::initializer_list<int> feeds, int width, int height)
    {
        Rig fresh (48000.0);
        for (const auto ticks : feeds)
            feedBass (fresh, ticks);
        return paintDisplay (*fresh.display, width, height);
    };

    Rig rig (48000.0);
    feedBass (rig, 30);
    paintDisplay (*rig.display, 960, 302);

    for (const auto& [width, height] : { std::pair { 718, 226 }, { 1440, 453 }, { 960, 302 } })
        EXPECT_LE (largestChannelDifference (paintDisplay (*rig.display, width, height), freshPicture ({ 30 }, width, height)), 1)
            << width << " x " << height;

    // A tick renders the glow anew and moves the overlay's opacity; the next paint at an
    // unchanged size shows both.
    feedBass (rig, 1);
    EXPECT_LE (largestChannelDifference (paintDisplay (*rig.display, 960, 302), freshPicture ({ 30, 1 }, 960, 302)), 1);
}
