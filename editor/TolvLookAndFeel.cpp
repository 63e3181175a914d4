/*
 * Draws the editor's buttons, lever switches, rotary knobs and tooltips with fixed colours and
 * geometry on top of JUCE's V4 look. Each draw method lays out its shapes from the component's
 * size alone, and most widths and heights are clamped at zero so very small components never get
 * negative rectangles. drawRotarySlider asks for the knob face image and hands it to drawKnobFace,
 * which keeps up to four pre-stretched copies in scaledKnobFaces, the class's only mutable state.
 * Tooltip sizing and drawing share one font so the measured width matches the drawn text.
 */
#include "TolvLookAndFeel.h"

#include "DrawingCaches.h"
#include "EmbeddedImages.h"
#include "FontOptionsCompat.h"
#include "Palette.h"

#include <algorithm>

namespace editor_internal
{
namespace
{
// One font for measuring in getTooltipBounds and drawing in drawTooltip, so the width that sizes
// the box is the width that gets drawn.
juce::Font tooltipFont()
{
    return juce::Font (FontOptions (13.5f));
}

// Width of the text laid out on one line, trailing and inner blanks included.
float singleLineWidth (const juce::Font& font, const juce::String& text)
{
   #if JUCE_MAJOR_VERSION >= 8
    // JUCE 8 measures the string directly; older versions lay the glyphs out and take the bounding
    // box width, where true includes whitespace so trailing blanks count.
    return juce::GlyphArrangement::getStringWidth (font, text);
   #else
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
   #endif
}

// Square bounds of a circle for fillEllipse and drawEllipse: centre (10, 10) with radius 3 gives
// (7, 7, 6, 6).
juce::Rectangle<float> circle (float cx, float cy, float radius)
{
    return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
}

// Angles run clockwise from twelve o'clock because screen y grows downward: angle 0 gives (cx, cy
// - radius) and pi/2 gives (cx + radius, cy).
juce::Point<float> pointAt (float cx, float cy, float radius, float angle)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// A gradient whose two points coincide would divide by zero in the renderer, and the
// shape it would fill is empty anyway.
bool hasArea (juce::Rectangle<float> r)
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}
} // namespace

// Defaults for parts this class does not draw itself; the slider text box gets a fully transparent
// fill and outline.
TolvLookAndFeel::TolvLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1d3135));
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
}

TolvLookAndFeel::~TolvLookAndFeel() = default;

// Ignores the passed background colour: a dark plate inset by one pixel, then a face three more
// pixels inside it, shaded for down first, then highlighted, then normal. For a 60 by 30 button
// the plate is (1, 1, 58, 28) and the face (4, 4, 52, 22).
void TolvLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const juce::Rectangle<float> plate (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    const juce::Rectangle<float> face (4.0f, 4.0f,
                                       juce::jmax (plate.getWidth() - 6.0f, 0.0f),
                                       juce::jmax (plate.getHeight() - 6.0f, 0.0f));

    g.setColour (juce::Colour (0xff030a0b));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (juce::Colour (0xff3c514d));
    g.drawRoundedRectangle (plate, 4.0f, 1.2f);

    const auto faceColour = shouldDrawButtonAsDown        ? juce::Colour (0xff0c1617)
                          : shouldDrawButtonAsHighlighted ? juce::Colour (0xff1f2f2f)
                                                          : juce::Colour (0xff121f20);
    g.setColour (faceColour);
    g.fillRoundedRectangle (face, 2.5f);

    // A one-pixel sheen near the face's top edge, brighter on hover, running from x 6 to 2 pixels
    // short of the face's right edge.
    g.setColour (juce::Colours::white.withAlpha (shouldDrawButtonAsHighlighted ? 0.12f : 0.06f));
    g.drawLine (6.0f, 5.0f, face.getRight() - 2.0f, 5.0f, 1.0f);

    g.setColour (juce::Colour (0xbf000000));
    g.drawRoundedRectangle (face, 2.5f, 1.0f);
}

// Draws a vertical lever switch: a housing inset by 3 pixels, a lamp at y 18 lit amber when on, a
// slot from y 36, and a lever at the slot's top when on or its bottom when off. The lamp and slot
// tops are fixed pixel positions, so only the slot height and widths follow the button's size.
void TolvLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto aw = juce::jmax ((float) button.getWidth() - 6.0f, 0.0f);
    const auto ah = juce::jmax ((float) button.getHeight() - 6.0f, 0.0f);
    const juce::Rectangle<float> housing (3.0f, 3.0f, aw, ah);
    const auto cx = 3.0f + 0.5f * aw;
    const auto on = button.getToggleState();

    const juce::Rectangle<float> lamp (cx - 0.22f * aw, 18.0f, 0.44f * aw, 7.0f);

    // The slot's height follows the button's and may go negative on tiny buttons; only
    // the drawn sizes are clamped.
    const auto v = ah - 46.0f;
    const auto sx = cx - 0.3f * aw;
    const auto sw = 0.6f * aw;
    const juce::Rectangle<float> slot (sx - 2.0f, 36.0f, juce::jmax (sw + 4.0f, 0.0f), juce::jmax (v + 4.0f, 0.0f));

    // Lever height is 72% of the slot travel v minus 3; the inner clamp keeps a negative v from
    // turning into a negative height.
    const auto kh = juce::jmax (juce::jmax (0.72f * v, 0.0f) - 3.0f, 0.0f);
    // On, the lever's top sits 3.5 below the slot's top; off, its top is 0.28v + 39.5, which puts
    // its bottom at v + 36.5, 3.5 above the slot's bottom at v + 40. With ah 114, v is 68, the
    // lever is about 45.96 high and its top lies at 39.5 on or 58.54 off.
    const auto ky = on ? 39.5f : v + 38.0f - 0.72f * v + 1.5f;
    const juce::Rectangle<float> lever (sx + 2.0f, ky, juce::jmax (sw - 4.0f, 0.0f), kh);

    g.setColour (juce::Colour (0x6b000000));
    g.fillRoundedRectangle (housing.translated (0.0f, 1.4f), 7.0f);
    g.setColour (juce::Colour (0xff020809));
    g.fillRoundedRectangle (housing, 7.0f);
    g.setColour (juce::Colour (0xff435752));
    g.drawRoundedRectangle (housing, 7.0f, 1.1f);
    g.setColour (juce::Colour (0xd1000000));
    g.drawRoundedRectangle ({ 5.2f, 5.2f, juce::jmax (aw - 4.4f, 0.0f), juce::jmax (ah - 4.4f, 0.0f) }, 5.3f, 1.1f);

    if (on)
    {
        g.setColour (Palette::amber.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle ({ lamp.getX() - 4.0f, 15.0f, juce::jmax (lamp.getWidth() + 8.0f, 0.0f), 13.0f }, 3.0f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe07b), lamp.getCentreX(), 18.0f,
                                                 Palette::amber.darker (0.1f), lamp.getCentreX(), 25.0f, false));
    }
    else
    {
        g.setColour (juce::Colour (0xff0f1919));
    }

    g.fillRoundedRectangle (lamp, 1.4f);
    g.setColour (juce::Colour (0xff6d5226));
    g.drawRoundedRectangle (lamp, 1.4f, 0.8f);

    g.setColour (juce::Colour (0xff000506));
    g.fillRoundedRectangle (slot, 3.5f);
    g.setColour (juce::Colour (0xff263331));
    g.drawRoundedRectangle (slot, 3.5f, 0.9f);

    // The gradient runs from the lever's top to its bottom edge, so it is only set up when the
    // lever has area.
    if (hasArea (lever))
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff384140), lever.getCentreX(), lever.getY(),
                                                 juce::Colour (0xff131b1b), lever.getCentreX(), lever.getBottom(),
                                                 false));
        g.fillRoundedRectangle (lever, 2.2f);
    }

    g.setColour (juce::Colour (0x9e606c65));
    g.drawRoundedRectangle (lever, 2.2f, 0.8f);
    g.setColour (juce::Colour (0x75000000));
    g.drawLine (lever.getX() + 2.0f, lever.getBottom() - 2.0f, lever.getRight() - 2.0f, lever.getBottom() - 2.0f, 1.0f);

    // The hover and press tint goes over everything already drawn, with a slightly smaller corner
    // radius than the housing.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (housing, 6.0f);
    }
}

// Draws the knob in the given box minus a 9-pixel margin per side, with r set to 39% of the
// smaller side; from outside in: a dark ring to r + 16, 25 ticks, a well to r + 4, the face image,
// a value arc at r - 6 and a pointer. For a 182 by 182 box the area is 164 square and r is about
// 63.96.
void TolvLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider&)
{
    const auto areaW = (float) juce::jmax (width - 18, 0);
    const auto areaH = (float) juce::jmax (height - 18, 0);
    const auto cx = (float) x + 9.0f + 0.5f * areaW;
    const auto cy = (float) y + 9.0f + 0.5f * areaH;
    const auto r = 0.39f * juce::jmin (areaW, areaH);
    const auto sweep = rotaryEndAngle - rotaryStartAngle;
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * sweep;

    g.setColour (juce::Colour (0xff050d0e));
    g.fillEllipse (circle (cx, cy, r + 16.0f));
    g.setColour (juce::Colour (0xff314846));
    g.drawEllipse (circle (cx, cy, r + 15.0f), 1.0f);

    constexpr int numTicks = 25;
    const auto outer = r + 15.0f;

    for (int i = 0; i < numTicks; ++i)
    {
        // Ticks spread evenly from the start to the end angle inclusive; every fourth tick is
        // long, so with 25 ticks indices 0, 4 through 24 are long and both ends get one.
        const auto tickAngle = rotaryStartAngle + sweep * (float) i / (float) (numTicks - 1);
        const auto length = (i % 4 == 0) ? 7.0f : 4.0f;
        // A little slack so a tick at the value angle stays lit despite rounding.
        const auto lit = valueAngle + 0.01f >= tickAngle;

        if (lit)
            g.setColour (Palette::cyan.withAlpha ((juce::uint8) 0xf0));
        else
            g.setColour (juce::Colour (0x616e7f7a));

        g.drawLine (juce::Line<float> (pointAt (cx, cy, outer - length, tickAngle), pointAt (cx, cy, outer, tickAngle)),
                    lit ? 2.5f : 0.75f);
    }

    g.setColour (juce::Colour (0xff050c0d));
    g.fillEllipse (circle (cx, cy, r + 4.0f));
    g.setColour (juce::Colour (0xff68756e));
    g.drawEllipse (circle (cx, cy, r + 1.5f), 1.2f);

    // The face stays put; only the ticks, arc and pointer show the value.
    const auto& face = getKnobFaceImage();

    // Without a valid face image the well stays plain.
    if (face.isValid())
    {
        g.setOpacity (1.0f);
        drawKnobFace (g, face, circle (cx, cy, r + 2.0f));
    }

    juce::Path arc;
    // The arc runs from the start angle to the current value, so at the minimum it has no length.
    arc.addCentredArc (cx, cy, r - 6.0f, r - 6.0f, 0.0f, rotaryStartAngle, valueAngle, true);
    g.setColour (Palette::cyan.withAlpha ((juce::uint8) 0x2b));
    g.strokePath (arc, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path pointer;
    // The pointer is built straight up from the centre, from 0.68r out to 0.12r out, then rotated
    // by the value angle and moved to the centre; the rotation follows the same clockwise-from-up
    // convention as pointAt.
    pointer.addRoundedRectangle (-1.25f, -0.68f * r, 2.5f, 0.56f * r, 1.25f);
    g.setColour (juce::Colour (0xffe9e5cf));
    g.fillPath (pointer, juce::AffineTransform::rotation (valueAngle).translated (cx, cy));
}

// Splits the area into a whole-pixel origin and the part within that pixel, and keys the cache on
// the latter, so knobs of one size at different whole-pixel places share one image. For area
// (100.4, 50.25, 130, 130) the origin is (100, 50), the key is (0.4, 0.25, 130, 130) and the
// cached image is 131 by 131.
void TolvLookAndFeel::drawKnobFace (juce::Graphics& g, const juce::Image& face, juce::Rectangle<float> area)
{
    // On a scaled display the knob's sub-pixel place on the device is not known here, so
    // the face is stretched directly there.
    if (! areDrawingCachesEnabled() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.drawImage (face, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    const juce::Point<int> origin ((int) std::floor (area.getX()), (int) std::floor (area.getY()));
    const auto withinPixel = area - origin.toFloat();

    // Exact float comparison: a key only matches a knob laid out at the same size and the same
    // fractional offset.
    auto entry = std::find_if (scaledKnobFaces.begin(), scaledKnobFaces.end(),
                               [withinPixel] (const ScaledKnobFace& f) { return f.area == withinPixel; });

    if (entry == scaledKnobFaces.end())
    {
        // The editor has two knob sizes; older ones belong to sizes the window has left.
        if (scaledKnobFaces.size() >= 4)
            scaledKnobFaces.erase (scaledKnobFaces.begin());

        // A transparent image just large enough to hold the face at its fractional offset, so
        // drawImageAt at the whole-pixel origin copies it without resampling.
        juce::Image image (juce::Image::ARGB,
                           (int) std::ceil (withinPixel.getRight()),
                           (int) std::ceil (withinPixel.getBottom()),
                           true);
        juce::Graphics imageGraphics (image);
        imageGraphics.drawImage (face, withinPixel, juce::RectanglePlacement::stretchToFit);
        entry = scaledKnobFaces.insert (scaledKnobFaces.end(), { withinPixel, image });
    }

    g.drawImageAt (entry->image, origin.x, origin.y);
}

// Places the tip 12 pixels right of and below the mouse, as wide as the text plus 18 pixels of
// padding but held within 112 to 218; text wider than that gets a 44-high box for two lines
// instead of 28. Text 300 wide wants 318 and gets 218 by 44; text 50 wide gets 112 by 28. The
// result is then pushed back inside parentArea.
juce::Rectangle<int> TolvLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto textWidth = (int) std::ceil (singleLineWidth (tooltipFont(), tipText));
    const auto wanted = textWidth + 18;
    const auto height = wanted > 218 ? 44 : 28;

    return juce::Rectangle<int> (screenPos.x + 12, screenPos.y + 12, juce::jlimit (112, 218, wanted), height)
        .constrainedWithin (parentArea);
}

// The text area starts at (9, 5) and is 16 narrower and 8 shorter than the inner box;
// drawFittedText may spread it over at most two lines.
void TolvLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> box (1.0f, 1.0f,
                                      (float) juce::jmax (width - 2, 0),
                                      (float) juce::jmax (height - 2, 0));

    g.setColour (juce::Colour (0x7a000000));
    // The shadow goes down first, offset 2 pixels lower, and the box is filled over it.
    g.fillRoundedRectangle (box.translated (0.0f, 2.0f), 4.0f);
    g.setColour (juce::Colour (0xff040f10));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Palette::cyan.withAlpha ((juce::uint8) 0x7a));
    g.drawRoundedRectangle (box, 4.0f, 0.9f);

    g.setColour (Palette::text.brighter (0.08f));
    g.setFont (tooltipFont());
    g.drawFittedText (text,
                      { 9, 5, juce::jmax (width - 2 - 16, 0), juce::jmax (height - 2 - 8, 0) },
                      juce::Justification::centredLeft, 2);
}
} // namespace editor_internal
