/*
 * Paints one stereo level meter for either the processor's input or its output, reading the left
 * and right levels and peaks from the processor's meterLevels atomics at each paint. Everything is
 * laid out from the component's width and height: a rounded body, a bezel, two columns of 18
 * segments, red peak lines, a plate, a title and a scale. Levels and peaks are placed on the same
 * -60 to 0 scale the labels mark, so segments, peak lines and labels line up.
 */
#include "SegmentMeter.h"

#include "FontOptionsCompat.h"
#include "Palette.h"
#include "audio_engine/TorvanelAudioProcessor.h"

namespace editor_internal
{
SegmentMeter::SegmentMeter (TorvanelAudioProcessor& processorToRead, bool showsInput)
    : processorRef (processorToRead), isInput (showsInput)
{
}

void SegmentMeter::paint (juce::Graphics& g)
{
    // The audio thread keeps writing these; take each value once, up front.
    const auto& levels = processorRef.meterLevels;
    const auto& shownLevels = isInput ? levels.inputLevel : levels.outputLevel;
    const auto& shownPeaks = isInput ? levels.inputPeak : levels.outputPeak;
    const auto levelL = shownLevels[0].load (std::memory_order_relaxed);
    const auto levelR = shownLevels[1].load (std::memory_order_relaxed);
    const auto peakL = shownPeaks[0].load (std::memory_order_relaxed);
    const auto peakR = shownPeaks[1].load (std::memory_order_relaxed);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Font scale: at a width of 106 the title is 11 px and the scale labels 9 px.
    const auto s = w / 106.0f;

    const auto c = w * 0.28f;
    const auto d = h * 0.7f;
    const auto y0 = h * 0.14f;
    // Puts the column pair so its right edge sits 27% of the width from the right; at w = 106, c =
    // 29.68 and x0 = 47.7.
    const auto x0 = w - w * 0.27f - c;
    const auto bottom = y0 + d;
    // Two columns with a 3 px gap share the width c, so at c = 29.68 each column is 13.34 wide.
    const auto cw = (c - 3.0f) * 0.5f;
    const auto xL = x0;
    const auto xR = x0 + c - cw;
    // Each of the 18 slots is d / 18 high, less a 1.8 px gap; on a very short meter this clamps to
    // 0.
    const auto segH = juce::jmax (d / 18.0f - 1.8f, 0.0f);
    const auto segW = juce::jmax (cw, 0.0f);

    // Drawn before the body so whatever lies behind the rounded corners is filled in first.
    backdrop.paint (g, 7);
    g.setColour (juce::Colour (0xff040c0d));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (juce::Colour (0xff304643));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 6.0f, 1.0f);

    const juce::Rectangle<float> bezel (x0 - 4.0f, y0 - 5.0f, juce::jmax (c + 8.0f, 0.0f), juce::jmax (d + 10.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff152324), bezel.getCentreX(), bezel.getY(),
                                             juce::Colour (0xff010708), bezel.getCentreX(), bezel.getBottom(), false));
    g.fillRoundedRectangle (bezel, 2.5f);
    g.setColour (juce::Colour (0xff304441));
    g.drawRoundedRectangle (bezel, 2.5f, 0.9f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 184));
    g.fillRoundedRectangle (x0, y0, c, d, 1.0f);

    const juce::Colour unlitColour (0xff0d1d20);

    for (int k = 0; k < 18; ++k)
    {
        // The step is 60 / 17, so segment 0 lights at -60 and segment 17 at 0; only k = 16 (about
        // -3.5) and k = 17 pass -6 and turn amber.
        const auto threshold = (float) k * 3.5294118f - 60.0f;
        // Segment k fills slot k + 1 counted up from the bottom.
        const auto y = bottom - (float) (k + 1) * d / 18.0f;
        const auto base = threshold > -6.0f ? Palette::amber : Palette::cyan;

        for (const auto& [x, level] : { std::pair<float, float> { xL, levelL }, std::pair<float, float> { xR, levelR } })
        {
            const juce::Rectangle<float> segment (x, y, segW, segH);
            const auto centreX = x + segW / 2.0f;
            const auto lit = level >= threshold; // NaN lights nothing

            if (lit)
            {
                // A faint halo, 1.2 px wider on each side, behind a lit segment.
                g.setColour (base.withAlpha ((juce::uint8) 38));
                g.fillRect (juce::Rectangle<float> (x - 1.2f, y - 0.8f, juce::jmax (segW + 2.4f, 0.0f),
                                                    juce::jmax (segH + 1.6f, 0.0f)));
            }

            // A zero-height segment has nothing to fill, and a gradient needs two distinct points.
            if (segH > 0.0f)
            {
                const auto top = lit ? base.brighter (0.16f) : unlitColour.brighter (0.04f);
                const auto foot = lit ? base.darker (0.23f) : unlitColour.darker (0.18f);
                g.setGradientFill (juce::ColourGradient (top, centreX, y, foot, centreX, y + segH, false));
                g.fillRect (segment);
            }

            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 173));
            g.drawRect (segment, 0.75f);
        }
    }

    g.setColour (juce::Colour (0xffff563d));

    // x0 + cw + 3 equals xR, so the right peak line sits over the right column.
    for (const auto& [x, peak] : { std::pair<float, float> { x0, peakL }, std::pair<float, float> { x0 + cw + 3.0f, peakR } })
    {
        // A peak that is not a number has no place on the scale.
        if (std::isnan (peak))
            continue;

        const auto p = juce::jlimit (-60.0f, 0.0f, peak);
        // Clamped first, so a peak of -30 lands halfway up the column and anything outside the
        // range sticks to an end.
        const auto yp = bottom - d * (p + 60.0f) / 60.0f;
        g.drawLine (x, yp, x + cw, yp, 1.2f);
    }

    const auto pw = c * 0.72f;
    // Centres a plate 0.72 c wide under the two columns.
    const auto px = x0 + c * 0.5f - c * 0.36f;
    const auto py = h - 16.0f;
    g.setColour (juce::Colour (0xff03090a));
    g.fillRoundedRectangle (px - 2.0f, py - 2.0f, juce::jmax (pw + 4.0f, 0.0f), 11.0f, 1.5f);
    g.setColour (juce::Colour (0xff484533));
    g.fillRoundedRectangle (px, py, pw, 7.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
    g.drawRoundedRectangle (px, py, pw, 7.0f, 1.0f, 0.8f);

    g.setColour (Palette::sand);
    g.setFont (juce::Font (FontOptions (11.0f * s).withStyle ("Bold")));
    g.drawText (isInput ? "INPUT" : "OUTPUT",
                juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), juce::roundToInt (26.0f * s))),
                juce::Justification::centred, true);

    g.setFont (juce::Font (FontOptions (9.0f * s)));

    for (const int v : { 0, -6, -12, -24, -36, -48 })
    {
        // Same mapping as the peak lines, so -6 sits at 0.9 of the column height.
        const auto yv = bottom - d * ((float) v + 60.0f) / 60.0f;
        g.drawText (juce::String (v), juce::Rectangle<int> (2, (int) yv - 6, (int) x0 - 4, 12),
                    juce::Justification::right, true);
    }
}
} // namespace editor_internal
