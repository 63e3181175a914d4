/*
 * Paints SegmentMeter for a real TorvanelAudioProcessor after writing levels and peaks straight
 * into its meterLevels. Each column is then read by sampling the middle of its 18 segments and by
 * scanning down the column for the red peak line. Every paint builds a new meter at the editor's
 * default size, so the image shows exactly the levels set just before, and the input flag picks
 * input or output levels. The level cases pin segment k's threshold at -60 + 60 k / 17 dB. The
 * peak cases put the line linearly from the bottom edge at -60 dB to the top at 0 dB.
 */
#include "support/PixelProbe.h"

#include "audio_engine/TorvanelAudioProcessor.h"
#include "editor/SegmentMeter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using editor_internal::SegmentMeter;

// The meter at the editor's default size, 106 x 302: column area from y 42.28 to 253.68,
// left column x 47.7 to 61.04, right column x 64.04 to 77.38, 18 segments each 11.744 apart.
constexpr float columnTop = 42.28f;
constexpr float columnBottom = 253.68f;
constexpr float leftColumnCentreX = 54.37f;
constexpr float rightColumnCentreX = 70.71f;
constexpr float segmentPitch = 211.4f / 18.0f;
// Pitch 11.744 less a 1.8 px gap gives 9.944 px of lit height per segment.
constexpr float segmentHeight = segmentPitch - 1.8f;

enum class Segment
{
    unlit,
    cyan,
    amber,
    unclear
};

// Colours that match no rule, such as anti-aliased edges, are reported as unclear rather than
// forced into a class.
Segment classify (juce::Colour c)
{
    if (c.getBlue() > 150 && c.getRed() < 120)
        return Segment::cyan;

    if (c.getRed() > 180 && c.getBlue() < 120)
        return Segment::amber;

    if (c.getRed() < 70 && c.getGreen() < 70 && c.getBlue() < 70)
        return Segment::unlit;

    return Segment::unclear;
}

struct Column
{
    // Counts every segment that is not unlit, unclear ones included; allClear reports those.
    int lit = 0;
    bool contiguousFromBottom = true;
    bool amberOnlyInTopTwo = true;
    bool allClear = true;
};

Column readColumn (const juce::Image& image, float centreX)
{
    Column column;

    for (int k = 0; k < 18; ++k)
    {
        // Middle of segment k counted from the bottom: k 0 gives 253.68 - 11.744 + 4.972 =
        // 246.908.
        const auto y = columnBottom - (float) (k + 1) * segmentPitch + segmentHeight * 0.5f;
        const auto segment = classify (pixel_probe::at (image, centreX, y));

        if (segment == Segment::unclear)
            column.allClear = false;

        if (segment == Segment::unlit)
            continue;

        // Reached only for lit segments, and lit equals k only if every segment below was lit.
        if (column.lit != k)
            column.contiguousFromBottom = false;

        // Segments 16 and 17, the top two, must be amber and all lower ones cyan.
        if ((segment == Segment::amber) != (k >= 16))
            column.amberOnlyInTopTwo = false;

        ++column.lit;
    }

    return column;
}

/** Rows in which the red peak line shows at the given x; the line is 1.2 px thick, so
    anti-aliasing spreads it over two or three rows around its centre. */
juce::Range<int> peakRows (const juce::Image& image, float x)
{
    int first = -1, last = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = pixel_probe::at (image, x, (float) y);

        if (c.getRed() > 100 && c.getRed() > 2 * c.getGreen())
        {
            if (first < 0)
                first = y;

            last = y;
        }
    }

    // A half-open range of rows, so a line on rows 120 and 121 gives [120, 122). The range is
    // empty when no red pixel is found.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

class SegmentMeterTest : public testing::Test
{
protected:
    // A fresh meter per paint, so it reads the levels set just before.
    juce::Image paint (bool input)
    {
        SegmentMeter meter (processor, input);
        meter.setSize (106, 302);
        return pixel_probe::render (meter);
    }

    // Peaks default to -100, below the -60 floor, which puts their lines on the bottom edge.
    void setInput (float left, float right, float peakLeft = -100.0f, float peakRight = -100.0f)
    {
        auto& m = processor.meterLevels;
        m.inputLevel[0] = left;
        m.inputLevel[1] = right;
        m.inputPeak[0] = peakLeft;
        m.inputPeak[1] = peakRight;
    }

    TorvanelAudioProcessor processor;
};

TEST_F (SegmentMeterTest, LitSegmentsFollowTheLevel)
{
    // With thresholds -60 + 60 k / 17, k 15 is -7.059 and k 16 is -3.529, so -7.06 and -3.53 fall
    // just short. NaN lights nothing, while infinity lights all.
    const struct
    {
        const char* name;
        float level;
        int lit;
    } cases[] = {
        { "silence", -100.0f, 0 },
        { "just under the floor", -60.01f, 0 },
        { "floor lights the bottom segment", -60.0f, 1 },
        { "just under the highest cyan segment", -7.06f, 15 },
        { "highest cyan segment", -7.05f, 16 },
        { "just under the lowest amber segment", -3.53f, 16 },
        { "lowest amber segment", -3.52f, 17 },
        { "full scale", 0.0f, 18 },
        { "over full scale", 6.0f, 18 },
        { "infinite", std::numeric_limits<float>::infinity(), 18 },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setInput (c.level, c.level);
        const auto image = paint (true);

        for (const auto x : { leftColumnCentreX, rightColumnCentreX })
        {
            const auto column = readColumn (image, x);
            EXPECT_TRUE (column.allClear);
            EXPECT_EQ (column.lit, c.lit) << "column at x " << x;
            EXPECT_TRUE (column.contiguousFromBottom);
            EXPECT_TRUE (column.amberOnlyInTopTwo);
        }
    }
}

TEST_F (SegmentMeterTest, ColumnsShowTheirOwnChannel)
{
    // On the left, -30 dB passes k 8 at -31.76 but not k 9 at -28.24, so 9 segments light.
    setInput (-30.0f, 0.0f);
    const auto image = paint (true);

    EXPECT_EQ (readColumn (image, leftColumnCentreX).lit, 9); // thresholds -60 .. -31.76
    EXPECT_EQ (readColumn (image, rightColumnCentreX).lit, 18);
}

TEST_F (SegmentMeterTest, InputAndOutputMetersReadTheirOwnLevels)
{
    setInput (0.0f, 0.0f);
    auto& m = processor.meterLevels;
    // Output levels differ from the input ones, so each meter shows which set it reads: -60 lights
    // 1 segment and -30 lights 9.
    m.outputLevel[0] = -60.0f;
    m.outputLevel[1] = -30.0f;

    const auto input = paint (true);
    const auto output = paint (false);

    EXPECT_EQ (readColumn (input, leftColumnCentreX).lit, 18);
    EXPECT_EQ (readColumn (output, leftColumnCentreX).lit, 1);
    EXPECT_EQ (readColumn (output, rightColumnCentreX).lit, 9);
}

TEST_F (SegmentMeterTest, PeakLinesSitAtTheirLevelClampedToTheColumn)
{
    // Expected y = 253.68 - (peak + 60) / 60 x 211.4, clamped to the column; -30 gives 147.98, the
    // middle.
    const struct
    {
        const char* name;
        float peak;
        float expectedY;
    } cases[] = {
        { "silence on the bottom edge", -100.0f, columnBottom },
        { "floor on the bottom edge", -60.0f, columnBottom },
        { "half way", -30.0f, (columnTop + columnBottom) * 0.5f },
        { "full scale on the top edge", 0.0f, columnTop },
        { "over full scale on the top edge", 3.0f, columnTop },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Each column carries its own peak: the other one stays on the floor.
        for (const bool leftChannel : { true, false })
        {
            setInput (-100.0f, -100.0f, leftChannel ? c.peak : -100.0f, leftChannel ? -100.0f : c.peak);
            const auto image = paint (true);
            const auto rows = peakRows (image, leftChannel ? leftColumnCentreX : rightColumnCentreX);
            const auto otherRows = peakRows (image, leftChannel ? rightColumnCentreX : leftColumnCentreX);

            // The 1.2 px line covers at most three rows, and its true y must lie within them.
            EXPECT_FALSE (rows.isEmpty());
            EXPECT_LE (rows.getLength(), 3);
            EXPECT_GE (c.expectedY, (float) rows.getStart());
            EXPECT_LE (c.expectedY, (float) rows.getEnd());

            // The other column, left at -100, must show its own line on the bottom edge, not no
            // line and not the tested peak.
            EXPECT_LE (otherRows.getLength(), 3);
            EXPECT_GE (columnBottom, (float) otherRows.getStart());
            EXPECT_LE (columnBottom, (float) otherRows.getEnd());
        }
    }
}

TEST_F (SegmentMeterTest, NotANumberPeakDrawsNoLine)
{
    // A NaN left peak draws no line at all, unlike -100, which sits on the floor; the right peak
    // at -20 still shows.
    setInput (-100.0f, -100.0f, std::numeric_limits<float>::quiet_NaN(), -20.0f);
    const auto image = paint (true);

    EXPECT_TRUE (peakRows (image, leftColumnCentreX).isEmpty());
    EXPECT_FALSE (peakRows (image, rightColumnCentreX).isEmpty());
}
} // namespace
