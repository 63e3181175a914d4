#include "MassDisplay.h"

#include "EmbeddedImages.h"
#include "FontOptionsCompat.h"
#include "Palette.h"

#include "audio_engine/TorvanelAudioProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace editor_internal
{
namespace
{
constexpr float magnitudeScale = 0.000244140625f; // 2^-12
constexpr float bandSmoothing = 0.54f;
constexpr float normFloor = 0.0001f;
constexpr float inputFade = 0.93f;
constexpr float addedFade = 0.92f;
constexpr float inputAlphaCap = 0.7f;
constexpr float addedAlphaCap = 0.34f;
constexpr float plotLeft = 54.0f;

/** A fixed grain per pixel, so the glow does not band on dark screens. */
inline float dither (std::uint32_t hash) noexcept
{
    return (float) (hash & 0xffu) * 0.22f / 255.0f + 0.78f;
}

/** The glow images are ARGB, so a pixel is addressed directly instead of through
    getPixelColour / setPixelColour, which unpremultiply and switch on the format per call.
    The alpha byte survives premultiplication unchanged. */
inline juce::PixelARGB& pixelAt (const juce::Image::BitmapData& pixels, int x, int y) noexcept
{
    return *reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
}

inline float alphaOf (const juce::PixelARGB& pixel) noexcept
{
    return (float) pixel.getAlpha() / 255.0f;
}

int truncate (float v) noexcept { return (int) v; }

/** Where one destination pixel samples its source along one axis: two neighbouring source
    indices (equal at the edges) and the weight of the second, out of 256. */
struct SamplePoint
{
    int lower, upper;
    juce::uint32 weight;
};

/** The software renderer's bilinear fill steps through a span in 1/256 pixels between the
    source positions of the span's two ends, offset by half a pixel; these are its steps. */
void fillSamplePoints (SamplePoint* points, int count, float spanStart, float spanEnd, int sourceSize)
{
    const auto from = (int) (spanStart * 256.0f), to = (int) (spanEnd * 256.0f);
    auto step = (to - from) / count;
    auto remainder = (to - from) % count;
    auto error = remainder;
    auto position = from - 128;

    if (error <= 0)
    {
        error += count;
        remainder += count;
        --step;
    }

    error -= count;

    for (int i = 0; i < count; ++i)
    {
        const auto index = position >> 8;

        if (index >= 0 && index < sourceSize - 1)
            points[i] = { index, index + 1, (juce::uint32) (position & 255) };
        else
            points[i] = index < 0 ? SamplePoint { 0, 0, 0 } : SamplePoint { sourceSize - 1, sourceSize - 1, 0 };

        error += remainder;
        position += step;

        if (error > 0)
        {
            error -= count;
            ++position;
        }
    }
}

/** Renders source as the software renderer's medium-quality fill draws it with the given
    transform into deviceArea, into an image of that area, and returns the part of it that
    can hold anything but transparent pixels; the rest is left as it was. The weights of a
    pixel are products of a column weight and a row weight, so a row of horizontal sums per
    source row serves all the destination rows that read it. */
juce::Rectangle<int> stretchImage (const juce::Image& source, juce::Image& dest, const juce::AffineTransform& sourceToDevice,
                                   juce::Rectangle<int> deviceArea)
{
    const auto width = deviceArea.getWidth(), height = deviceArea.getHeight();
    const auto inverse = sourceToDevice.inverted();

    // A span's source positions, as the renderer interpolates them from its two ends.
    const auto fillSpan = [&] (SamplePoint* points, int x, int y, int count, bool alongRow)
    {
        auto x1 = (float) x + 0.5f, y1 = (float) y + 0.5f;
        auto x2 = x1 + (float) count, y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);

        if (alongRow)
            fillSamplePoints (points, count, x1, x2, source.getWidth());
        else
            fillSamplePoints (points, count, y1, y2, source.getHeight());
    };

    // The renderer fills the first pixel of each row on its own, then the rest as one span.
    std::vector<SamplePoint> columns ((size_t) width), rows ((size_t) height);
    fillSpan (columns.data(), deviceArea.getX(), deviceArea.getY(), 1, true);

    if (width > 1)
        fillSpan (columns.data() + 1, deviceArea.getX() + 1, deviceArea.getY(), width - 1, true);

    for (int y = 0; y < height; ++y)
        fillSpan (&rows[(size_t) y], deviceArea.getX(), deviceArea.getY() + y, 1, false);

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (dest, juce::Image::BitmapData::writeOnly);

    // Glow rarely fills the whole plot: what reads only transparent source pixels stays
    // transparent and is neither computed nor drawn.
    std::vector<bool> rowHasInk ((size_t) source.getHeight()), columnHasInk ((size_t) source.getWidth());

    for (int y = 0; y < source.getHeight(); ++y)
    {
        const auto* pixel = from.getLinePointer (y);

        for (int x = 0; x < source.getWidth(); ++x, pixel += from.pixelStride)
        {
            if ((pixel[0] | pixel[1] | pixel[2] | pixel[3]) != 0)
            {
                rowHasInk[(size_t) y] = true;
                columnHasInk[(size_t) x] = true;
            }
        }
    }

    const auto inkedRange = [] (const std::vector<SamplePoint>& points, const std::vector<bool>& hasInk)
    {
        juce::Range<int> range;

        for (int i = 0; i < (int) points.size(); ++i)
            if (hasInk[(size_t) points[(size_t) i].lower] || hasInk[(size_t) points[(size_t) i].upper])
                range = range.isEmpty() ? juce::Range<int> (i, i + 1) : range.getUnionWith ({ i, i + 1 });

        return range;
    };

    const auto xs = inkedRange (columns, columnHasInk), ys = inkedRange (rows, rowHasInk);

    if (xs.isEmpty() || ys.isEmpty())
        return {};

    // Horizontal sums of two source rows, 4 channels a pixel, each up to 256 x 255.
    const auto numValues = (size_t) xs.getLength() * 4;
    std::vector<juce::uint16> sums[2] { std::vector<juce::uint16> (numValues), std::vector<juce::uint16> (numValues) };
    int rowOfSums[2] { -1, -1 };

    const auto sumsOf = [&] (int sourceRow) -> const juce::uint16*
    {
        const auto slot = sourceRow & 1;
        auto* out = sums[slot].data();

        if (rowOfSums[slot] != sourceRow)
        {
            const auto* line = from.getLinePointer (sourceRow);

            for (auto x = xs.getStart(); x < xs.getEnd(); ++x, out += 4)
            {
                const auto& c = columns[(size_t) x];
                const auto* a = line + c.lower * from.pixelStride;
                const auto* b = line + c.upper * from.pixelStride;

                for (int channel = 0; channel < 4; ++channel)
                    out[channel] = (juce::uint16) ((256 - c.weight) * a[channel] + c.weight * b[channel]);
            }

            rowOfSums[slot] = sourceRow;
        }

        return sums[slot].data();
    };

    for (auto y = ys.getStart(); y < ys.getEnd(); ++y)
    {
        const auto& r = rows[(size_t) y];
        const auto* upperSums = sumsOf (r.lower);
        const auto* lowerSums = r.upper == r.lower ? upperSums : sumsOf (r.upper);
        auto* out = to.getPixelPointer (xs.getStart(), y);

        for (size_t i = 0; i < numValues; ++i)
            out[i] = (juce::uint8) (((256 - r.weight) * upperSums[i] + r.weight * lowerSums[i] + 32768) >> 16);
    }

    return { xs.getStart(), ys.getStart(), xs.getLength(), ys.getLength() };
}
} // namespace

MassDisplay::MassDisplay (TorvanelAudioProcessor& processorToRead) : processorRef (processorToRead)
{
    for (int i = 0; i < fftSize; ++i)
        window[i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) (fftSize - 1));
}

MassDisplay::~MassDisplay() = default;

int MassDisplay::getCadence() const
{
    // Rounded in double precision with halves away from zero: 7695 Hz gives 257, not 256.
    const auto perThirtieth = std::round (processorRef.getSampleRate() / 30.0);
    return perThirtieth > 256.0 ? (int) std::min (perThirtieth, 1.0e9) : 256;
}

void MassDisplay::pullAndAnalyse()
{
    const auto n = processorRef.analysisTap.pull (pulledInput, pulledOutput, maxPull);
    const auto cadence = getCadence();

    if (n <= 0)
        return;

    bool analysed = false;

    for (int i = 0; i < n; ++i)
    {
        inputRing[writeIndex] = pulledInput[i];
        addedRing[writeIndex] = pulledOutput[i] - pulledInput[i];
        writeIndex = (writeIndex + 1) & (fftSize - 1);

        if (++samplesSinceAnalysis >= cadence)
        {
            samplesSinceAnalysis = 0;
            analyseBoth();
            analysed = true;
        }
    }

    if (! analysed)
        return;

    // The normaliser, the mass level and the images move once per tick, however many
    // analyses the tick ran, so their speed does not depend on the sample rate.
    const auto maxAdded = *std::max_element (std::begin (addedBands), std::end (addedBands));
    const auto maxInput = *std::max_element (std::begin (inputBands), std::end (inputBands));
    const auto peak = std::max (std::max (maxAdded, maxInput) / 0.68f, normFloor);
    normLevel += (peak - normLevel) * (peak > normLevel ? 0.32f : 0.1f);

    const auto mass = juce::jlimit (0.0f, 1.0f, maxAdded / std::max (normLevel, normFloor) * 1.6f);
    massLevel += (mass - massLevel) * (mass > massLevel ? 0.24f : 0.075f);

    renderInputImage (inputImage, inputBands, Palette::cyan, 1.0f);
    renderAddedImage();
    ++glowVersion;
}

void MassDisplay::analyseBoth()
{
    analyseRing (inputRing, inputBands);
    analyseRing (addedRing, addedBands);
}

void MassDisplay::analyseRing (const float* ring, float* bands)
{
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[i] = ring[(writeIndex + i) & (fftSize - 1)] * window[i];

    std::fill (fftBuffer + fftSize, fftBuffer + 2 * fftSize, 0.0f);

    // Only bins below Nyquist are read, and their magnitudes do not depend on whether the
    // mirrored upper half is computed too; skipping it halves the magnitude pass.
    fft.performFrequencyOnlyForwardTransform (fftBuffer, true);

    const auto rate = processorRef.getSampleRate();
    const auto sr = (float) (rate > 1.0 ? rate : 1.0);

    for (int i = 0; i < numBands; ++i)
    {
        const auto b = std::pow (10.0f, (float) i / 63.0f) * 20.0f * (float) fftSize / sr;
        const auto pos = b < 1.0f ? 1.0f : std::min (b, 8190.0f);
        const auto k = (int) pos;
        const auto m = (fftBuffer[k] + (fftBuffer[k + 1] - fftBuffer[k]) * (pos - (float) k)) * magnitudeScale;

        // A window holding a NaN or an infinity gives no usable magnitude; an infinite band
        // would turn into NaN on the next step and never recover.
        const auto target = std::isfinite (m) ? std::max (m, 0.0f) : 0.0f;
        bands[i] += (target - bands[i]) * bandSmoothing;
    }
}

float MassDisplay::bandLevel (float magnitude) const
{
    return (1.0f - std::exp (-1.24f * std::max (magnitude / std::max (normLevel, normFloor), 0.0f))) * 0.92f;
}

float MassDisplay::interpolateBands (const float* bands, float t) const
{
    const auto q = t * 63.0f;
    const auto k = juce::jlimit (0, numBands - 1, (int) q);
    const auto k1 = std::min (k + 1, numBands - 1);
    return bands[k] + (bands[k1] - bands[k]) * (q - (float) k);
}

void MassDisplay::renderInputImage (juce::Image& image, const float* bands, juce::Colour colour, float gain)
{
    if (image.isNull())
        image = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::NativeImageType());

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    // Everything but the row position depends on the column alone.
    std::array<float, imageWidth> level {}, top {}, shape {};

    for (int x = 0; x < imageWidth; ++x)
    {
        const auto t = (float) x / (float) (imageWidth - 1);
        level[(size_t) x] = bandLevel (interpolateBands (bands, t));
        top[(size_t) x] = 1.0f - level[(size_t) x];
        shape[(size_t) x] = std::pow (1.0f - t, 1.55f) * 0.84f + 0.16f;
    }

    for (int y = 0; y < imageHeight; ++y)
    {
        const auto r = (float) y / (float) (imageHeight - 1);

        for (int x = 0; x < imageWidth; ++x)
        {
            const auto L = level[(size_t) x];
            const auto curveTop = top[(size_t) x];
            const auto sh = shape[(size_t) x];
            const auto v = r >= curveTop
                               ? std::exp (-((r - curveTop) / (sh * 0.2f + 0.07f)) * 2.45f) * sh * (L * 0.22f + 0.08f) * gain
                               : 0.0f;

            const auto hash = ((std::uint32_t) y * 19349663u) ^ ((std::uint32_t) x * 73856093u);
            auto& pixel = pixelAt (pixels, x, y);
            const auto a = dither (hash) * v + alphaOf (pixel) * inputFade;
            pixel = colour.withAlpha (juce::jlimit (0.0f, inputAlphaCap, a)).getPixelARGB();
        }
    }
}

void MassDisplay::renderAddedImage()
{
    if (addedImage.isNull())
        addedImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true, juce::NativeImageType());

    juce::Image::BitmapData pixels (addedImage, juce::Image::BitmapData::readWrite);

    std::array<float, imageWidth> inputLevel {}, combinedLevel {}, topC {}, topI {};

    for (int x = 0; x < imageWidth; ++x)
    {
        const auto t = (float) x / (float) (imageWidth - 1);
        const auto in = interpolateBands (inputBands, t);
        const auto add = interpolateBands (addedBands, t);
        inputLevel[(size_t) x] = bandLevel (in);
        combinedLevel[(size_t) x] = bandLevel (add * 0.38f + in);
        topC[(size_t) x] = 1.0f - combinedLevel[(size_t) x];
        topI[(size_t) x] = 1.0f - inputLevel[(size_t) x];
    }

    for (int y = 0; y < imageHeight; ++y)
    {
        const auto r = (float) y / (float) (imageHeight - 1);

        for (int x = 0; x < imageWidth; ++x)
        {
            const auto Li = inputLevel[(size_t) x];
            const auto Lc = combinedLevel[(size_t) x];
            const auto tc = topC[(size_t) x];
            const auto ti = topI[(size_t) x];
            const auto u = (r >= tc && r <= ti && Lc > Li + 0.004f)
                               ? (std::sin ((r - tc) / std::max (ti - tc, 0.01f) * 3.1415927f) * 0.28f + 0.72f)
                                     * ((Lc - Li) * 0.16f + 0.055f)
                               : 0.0f;

            const auto hash = ((std::uint32_t) y * 83492791u) ^ ((std::uint32_t) x * 19349663u);
            auto& pixel = pixelAt (pixels, x, y);
            const auto a = dither (hash) * u + alphaOf (pixel) * addedFade;
            pixel = Palette::amber.withAlpha (juce::jlimit (0.0f, addedAlphaCap, a)).getPixelARGB();
        }
    }
}

void MassDisplay::PlotLayer::draw (juce::Graphics& g, float scale) const
{
    if (content.isEmpty())
        return;

    // One device pixel per image pixel, so the renderer blits instead of resampling.
    const auto topLeft = deviceArea.getPosition() + content.getPosition();
    g.drawImageTransformed (image.getClippedImage (content),
                            juce::AffineTransform::translation ((float) topLeft.x, (float) topLeft.y).scaled (1.0f / scale));
}

void MassDisplay::drawOverlay (juce::Graphics& g, const juce::Image& overlay, juce::Rectangle<float> plot, float scale)
{
    const auto pictureArea = plot.reduced (0.015f * plot.getWidth(), 0.035f * plot.getHeight());

    if (! plotLayersKept)
    {
        g.drawImage (overlay, pictureArea, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // The picture is scaled down from its full size once per plot size, not on every tick.
    const auto deviceArea = (plot * scale).getSmallestIntegerContainer();

    if (! scaledOverlay.isFor (deviceArea, 0))
    {
        scaledOverlay = { juce::Image (juce::Image::ARGB, deviceArea.getWidth(), deviceArea.getHeight(), true,
                                       juce::NativeImageType()),
                          deviceArea, deviceArea.withZeroOrigin(), 0 };
        juce::Graphics layer (scaledOverlay.image);
        layer.addTransform (juce::AffineTransform::scale (scale)
                                .translated ((float) -deviceArea.getX(), (float) -deviceArea.getY()));
        layer.drawImage (overlay, pictureArea, juce::RectanglePlacement::stretchToFit);
    }

    scaledOverlay.draw (g, scale);
}

void MassDisplay::drawGlow (juce::Graphics& g, juce::Rectangle<float> plot, float scale)
{
    if (inputImage.isNull() || addedImage.isNull())
        return;

    const auto devicePlot = plot * scale;
    const auto deviceArea = devicePlot.toNearestInt();

    // The own stretch repeats the renderer's whole-pixel fill; a plot that does not lie on
    // whole device pixels has soft edges only the renderer draws.
    if (! plotLayersKept || deviceArea.isEmpty() || deviceArea.toFloat() != devicePlot)
    {
        g.drawImage (inputImage, plot, juce::RectanglePlacement::stretchToFit);
        g.drawImage (addedImage, plot, juce::RectanglePlacement::stretchToFit);
        return;
    }

    const auto toDevice = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                              .getTransformToFit (inputImage.getBounds().toFloat(), plot)
                              .scaled (scale);

    for (auto [glow, layer] : { std::pair { &inputImage, &stretchedInputGlow }, { &addedImage, &stretchedAddedGlow } })
    {
        if (! layer->isFor (deviceArea, glowVersion))
        {
            if (layer->image.getBounds() != deviceArea.withZeroOrigin())
                layer->image = juce::Image (juce::Image::ARGB, deviceArea.getWidth(), deviceArea.getHeight(), false,
                                            juce::NativeImageType());

            layer->content = stretchImage (*glow, layer->image, toDevice, deviceArea);
            layer->deviceArea = deviceArea;
            layer->sourceVersion = glowVersion;
        }

        layer->draw (g, scale);
    }
}

void MassDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = w / 960.0f;
    const auto R = [] (float v) { return juce::roundToInt (v); };

    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    const auto inner = bounds.reduced (7.0f);
    const auto iw = inner.getWidth();
    auto plot = inner.reduced (47.0f, 32.0f);
    plot.removeFromTop (7.0f);

    const auto pw = plot.getWidth();
    const auto ph = plot.getHeight();
    const auto top = plot.getY();
    const auto bottom = plot.getBottom();
    const auto right = plot.getRight();

    g.setColour (juce::Colour (0xff020809));
    g.fillRoundedRectangle (bounds, 9.0f);
    g.setColour (juce::Colour (0xff425e59));
    g.drawRoundedRectangle (bounds, 9.0f, 1.2f);
    g.setColour (juce::Colour (0xff010a0b));
    g.fillRoundedRectangle (inner, 5.5f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (12.0f, 8.0f, 7.0f + iw - 5.0f, 8.0f, 1.0f);
    g.setColour (juce::Colour (0xff0d292a));
    g.drawRoundedRectangle (inner, 5.5f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.12f));

    if (ph > 0.0f)
        for (auto frequency : { 20.0f, 30.0f, 50.0f, 75.0f, 100.0f, 150.0f, 200.0f })
            g.drawVerticalLine (truncate (std::log10 (frequency / 20.0f) * pw + plotLeft), top, bottom);

    if (pw > 0.0f)
        for (int j = 0; j <= 4; ++j)
            g.drawHorizontalLine (truncate (ph * (float) j * 0.25f + top), plotLeft, right);

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (const auto& overlay = getOverlayImage(); overlay.isValid())
    {
        g.setOpacity (massLevel * 0.145f + 0.015f);
        drawOverlay (g, overlay, plot, scale);
    }

    // Images are drawn with the current colour's opacity, which the grid left at 0.12.
    g.setOpacity (1.0f);
    drawGlow (g, plot, scale);

    constexpr int numPoints = 96;
    juce::Path inputArea, inputCurve, addedPath;
    inputArea.preallocateSpace (3 * (numPoints + 3));
    inputCurve.preallocateSpace (3 * numPoints);
    addedPath.preallocateSpace (3 * numPoints);

    inputArea.startNewSubPath (plotLeft, bottom);
    bool inAddedRun = false;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto t = (float) i / (float) (numPoints - 1);
        const auto x = pw * t + plotLeft;
        const auto in = interpolateBands (inputBands, t);
        const auto add = interpolateBands (addedBands, t);
        const auto Li = bandLevel (in);
        const auto Lc = bandLevel (add * 0.38f + in);
        const auto yIn = bottom - ph * juce::jlimit (0.0f, 0.92f, Li);
        const auto yC = bottom - ph * juce::jlimit (0.0f, 0.92f, Lc);

        inputArea.lineTo (x, yIn);

        if (i == 0)
            inputCurve.startNewSubPath (x, yIn);
        else
            inputCurve.lineTo (x, yIn);

        if (Lc > Li + 0.003f)
        {
            if (inAddedRun)
                addedPath.lineTo (x, yC);
            else
                addedPath.startNewSubPath (x, yC);

            inAddedRun = true;
        }
        else
        {
            inAddedRun = false;
        }
    }

    inputArea.lineTo (right, bottom);
    inputArea.closeSubPath();

    g.setColour (Palette::cyan.withAlpha ((juce::uint8) 14));
    g.fillPath (inputArea);
    g.setColour (Palette::cyan.withAlpha ((juce::uint8) 76));
    g.strokePath (inputCurve, juce::PathStrokeType (8.0f));
    g.setColour (Palette::cyan);
    g.strokePath (inputCurve, juce::PathStrokeType (1.6f));
    g.setColour (Palette::amber.withAlpha ((juce::uint8) 36));
    g.strokePath (addedPath, juce::PathStrokeType (5.0f));
    g.setColour (Palette::amber.withAlpha ((juce::uint8) 194));
    g.strokePath (addedPath, juce::PathStrokeType (1.1f));

    g.setColour (Palette::sand);
    g.setFont (juce::Font (FontOptions (13.0f * s).withStyle ("Bold")));
    g.drawText ("MASS", R (14.0f * s), R (12.0f * s), R (60.0f * s), R (16.0f * s), juce::Justification::left, true);

    const auto legendX = w - 92.0f * s;
    const auto legendTextX = truncate (15.0f * s + w - 92.0f * s);

    g.setFont (juce::Font (FontOptions (9.0f * s).withStyle ("Bold")));
    g.setColour (Palette::cyan.withAlpha (0.88f));
    g.fillRect (juce::Rectangle<float> (legendX, 10.0f * s + 5.8f * s, 10.0f * s, 1.5f * s));
    g.drawText ("INPUT", legendTextX, truncate (10.0f * s), R (52.0f * s), R (12.0f * s), juce::Justification::left, true);

    g.setColour (Palette::amber.withAlpha ((juce::uint8) 235));
    g.fillRect (juce::Rectangle<float> (legendX, 22.0f * s + 5.8f * s, 10.0f * s, 1.5f * s));
    g.drawText ("ADDED", legendTextX, truncate (22.0f * s), R (64.0f * s), R (12.0f * s), juce::Justification::left, true);

    g.setFont (juce::Font (FontOptions (11.0f * s)));

    for (int j = 0; j <= 4; ++j)
        g.drawText (juce::String (25 * j), 8, truncate (bottom - (float) j * ph * 0.25f - 7.0f * s),
                    R (35.0f * s), R (14.0f * s), juce::Justification::right, true);

    const auto yx = (int) h - R (27.0f * s);
    const auto labelHeight = R (16.0f * s);

    g.drawText ("20 Hz", (int) plotLeft, yx, R (60.0f * s), labelHeight, juce::Justification::left, true);
    g.drawText ("50", truncate (std::log10 (2.5f) * pw + plotLeft) - R (15.0f * s), yx, R (30.0f * s), labelHeight,
                juce::Justification::centred, true);
    g.drawText ("100", truncate (std::log10 (5.0f) * pw + plotLeft) - R (18.0f * s), yx, R (36.0f * s), labelHeight,
                juce::Justification::centred, true);
    g.drawText ("200 Hz", truncate (right) - R (58.0f * s), yx, R (58.0f * s), labelHeight,
                juce::Justification::right, true);
}
} // namespace editor_internal
