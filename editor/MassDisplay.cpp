/*
 * Draws the bass spectrum view. The processor's analysis tap feeds two rings, one of input samples
 * and one of what the processing added. Every thirtieth of a second of audio, both rings are
 * windowed and transformed into smoothed, log-spaced bands. Each tick that analysed also moves a
 * peak normaliser and a mass level and repaints two fading ARGB glow images. paint() draws the
 * frame, grid, overlay picture and glows either through the renderer or, when caches are on and
 * the plot lies on whole device pixels, by composing them row by row into one cached image, then
 * strokes the curves and labels on top.
 */
#include "MassDisplay.h"

#include "DrawingCaches.h"
#include "EmbeddedImages.h"
#include "FontOptionsCompat.h"
#include "Palette.h"
#include "StretchedRows.h"

#include "audio_engine/TorvanelAudioProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <emmintrin.h>

namespace editor_internal
{
namespace
{
// magnitudeScale scales raw transform magnitudes before normalising. bandSmoothing is the share of
// the gap to a new magnitude that a band closes per analysis. The fades are how much of a glow
// pixel's alpha survives each tick, and the caps bound that alpha.
constexpr float magnitudeScale = 0.000244140625f; // 2^-12
constexpr float bandSmoothing = 0.54f;
constexpr float normFloor = 0.0001f;
constexpr float inputFade = 0.93f;
constexpr float addedFade = 0.92f;
constexpr float inputAlphaCap = 0.7f;
constexpr float addedAlphaCap = 0.34f;
// Equals the plot's left edge: 7 of frame inset plus 47 of plot inset.
constexpr float plotLeft = 54.0f;

/** A fixed grain per pixel, so the glow does not band on dark screens. */
inline float dither (std::uint32_t hash) noexcept
{
    // Maps the low byte to a factor from 0.78 up to 1.0.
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

/** PixelARGB::blend (src, extraAlpha) on two pixels in 16-bit lanes, with the same
    arithmetic: each channel of src scaled by extraAlpha / 256, the destination kept by
    256 minus that alpha, each step truncated, the sum limited to 255. */
inline __m128i blendPair (__m128i dest, __m128i src, __m128i extraAlpha) noexcept
{
    // Each 16-bit lane holds one channel, four lanes per pixel. The low-half multiply is exact,
    // since 255 times 256 still fits in 16 bits.
    const auto scaled = _mm_srli_epi16 (_mm_mullo_epi16 (src, extraAlpha), 8);
    // Copies each pixel's fourth lane, where its alpha byte lies in memory, over all four of its
    // lanes, giving the scaled source alpha per channel.
    const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (scaled, 0xff), 0xff);
    const auto kept = _mm_srli_epi16 (_mm_mullo_epi16 (dest, _mm_sub_epi16 (_mm_set1_epi16 (256), alpha)), 8);
    // With extraAlpha 256 the source passes unscaled, which is what the two glow blends use.
    return _mm_min_epi16 (_mm_add_epi16 (scaled, kept), _mm_set1_epi16 (255));
}

/** One row of the plot as the renderer composes it: the background, the overlay blitted
    with its opacity (when there is one), then the two glows. */
void composeRow (const juce::uint8* background, const juce::uint8* overlay, int overlayExtraAlpha,
                 const juce::uint8* inputGlow, const juce::uint8* addedGlow, juce::uint8* out, int numPixels)
{
    const auto zero = _mm_setzero_si128();
    const auto overlayAlpha = _mm_set1_epi16 ((short) overlayExtraAlpha), full = _mm_set1_epi16 (256);
    const auto load = [zero] (const juce::uint8* p) { return _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)), zero); };

    int x = 0;

    // Takes two pixels, eight bytes, per step: each load widens them to 16-bit lanes and the pack
    // narrows them back.
    for (; x + 2 <= numPixels; x += 2)
    {
        auto pixels = load (background + x * 4);

        if (overlay != nullptr)
            pixels = blendPair (pixels, load (overlay + x * 4), overlayAlpha);

        pixels = blendPair (blendPair (pixels, load (inputGlow + x * 4), full), load (addedGlow + x * 4), full);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + x * 4), _mm_packus_epi16 (pixels, pixels));
    }

    // An odd last pixel takes PixelARGB::blend directly, which the pair path reproduces.
    for (; x < numPixels; ++x)
    {
        const auto at = [x] (const juce::uint8* row) { return *reinterpret_cast<const juce::PixelARGB*> (row + x * 4); };
        auto pixel = at (background);

        if (overlay != nullptr)
            pixel.blend (at (overlay), (juce::uint32) overlayExtraAlpha);

        pixel.blend (at (inputGlow));
        pixel.blend (at (addedGlow));
        *reinterpret_cast<juce::PixelARGB*> (out + x * 4) = pixel;
    }
}
} // namespace

MassDisplay::MassDisplay (TorvanelAudioProcessor& processorToRead) : processorRef (processorToRead)
{
    // Builds a Hann window over the whole ring, zero at both ends.
    for (int i = 0; i < fftSize; ++i)
        window[i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) (fftSize - 1));
}

MassDisplay::~MassDisplay() = default;

int MassDisplay::getCadence() const
{
    // Rounded in double precision with halves away from zero: 7695 Hz gives 257, not 256.
    const auto perThirtieth = std::round (processorRef.getSampleRate() / 30.0);
    // Rates below 7695 Hz, zero included, fall back to 256 samples; 48 kHz gives 1600. The upper
    // clamp keeps the int conversion in range.
    return perThirtieth > 256.0 ? (int) std::min (perThirtieth, 1.0e9) : 256;
}

void MassDisplay::pullAndAnalyse()
{
    // Pulls at most maxPull sample pairs per call; the added ring stores output minus input.
    const auto n = processorRef.analysisTap.pull (pulledInput, pulledOutput, maxPull);
    const auto cadence = getCadence();

    if (n <= 0)
        return;

    bool analysed = false;

    for (int i = 0; i < n; ++i)
    {
        inputRing[writeIndex] = pulledInput[i];
        addedRing[writeIndex] = pulledOutput[i] - pulledInput[i];
        // The mask wraps the index, which needs fftSize to be a power of two.
        writeIndex = (writeIndex + 1) & (fftSize - 1);

        // The count carries over between calls, so analyses stay one cadence apart however the
        // pulls are split.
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
    // Dividing by 0.68 makes the loudest band settle at 0.68 of the normaliser. The normaliser
    // closes 0.32 of the gap per tick while rising and 0.1 while falling.
    const auto peak = std::max (std::max (maxAdded, maxInput) / 0.68f, normFloor);
    normLevel += (peak - normLevel) * (peak > normLevel ? 0.32f : 0.1f);

    // Once the normaliser has settled, an added band that is the loudest gives 0.68 times 1.6,
    // about 1.09, limited to 1.
    const auto mass = juce::jlimit (0.0f, 1.0f, maxAdded / std::max (normLevel, normFloor) * 1.6f);
    massLevel += (mass - massLevel) * (mass > massLevel ? 0.24f : 0.075f);

    renderInputImage (inputImage, inputBands, Palette::cyan, 1.0f);
    renderAddedImage();
    // Tells drawComposedPlot that the glows changed and the composed plot must be rebuilt.
    ++glowVersion;
}

void MassDisplay::analyseBoth()
{
    analyseRing (inputRing, inputBands);
    analyseRing (addedRing, addedBands);
}

void MassDisplay::analyseRing (const float* ring, float* bands)
{
    // Starting at writeIndex reads the ring oldest sample first, so the window's ends meet the
    // oldest and newest samples.
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[i] = ring[(writeIndex + i) & (fftSize - 1)] * window[i];

    // The real-only transform works in place on a buffer twice fftSize long and leaves complex
    // bins there.
    std::fill (fftBuffer + fftSize, fftBuffer + 2 * fftSize, 0.0f);

    // The bands read two bins each, so only those magnitudes are taken, the same way
    // performFrequencyOnlyForwardTransform takes every one of them (std::abs of the bin).
    fft.performRealOnlyForwardTransform (fftBuffer, true);
    const auto* spectrum = reinterpret_cast<const std::complex<float>*> (fftBuffer);
    const auto magnitude = [spectrum] (int bin) { return std::abs (spectrum[bin]); };

    const auto rate = processorRef.getSampleRate();
    const auto sr = (float) (rate > 1.0 ? rate : 1.0);

    for (int i = 0; i < numBands; ++i)
    {
        // Band i sits at 20·10^(i/63) Hz, expressed in bins, so band 0 is at 20 Hz and band 63 at
        // 200 Hz. At a rate sr, one bin spans sr / fftSize Hz.
        const auto b = std::pow (10.0f, (float) i / 63.0f) * 20.0f * (float) fftSize / sr;
        // Positions below bin 1 are lifted to it and positions above 8190 are held there; the
        // fraction of pos weights bins k and k + 1.
        const auto pos = b < 1.0f ? 1.0f : std::min (b, 8190.0f);
        const auto k = (int) pos;
        const auto lower = magnitude (k), upper = magnitude (k + 1);
        const auto m = (lower + (upper - lower) * (pos - (float) k)) * magnitudeScale;

        // A window holding a NaN or an infinity gives no usable magnitude; an infinite band
        // would turn into NaN on the next step and never recover.
        const auto target = std::isfinite (m) ? std::max (m, 0.0f) : 0.0f;
        // Each analysis closes 54 percent of the gap to the new magnitude.
        bands[i] += (target - bands[i]) * bandSmoothing;
    }
}

float MassDisplay::bandLevel (float magnitude) const
{
    // A saturating curve from 0 toward 0.92. A band equal to the normaliser gives (1 − e^−1.24) ·
    // 0.92 ≈ 0.65, and one at 0.68 of it gives about 0.52. Negative ratios give 0.
    return (1.0f - std::exp (-1.24f * std::max (magnitude / std::max (normLevel, normFloor), 0.0f))) * 0.92f;
}

float MassDisplay::interpolateBands (const float* bands, float t) const
{
    // t from 0 to 1 spans band positions 0 to 63, and the fraction q − k weights band k against
    // the next; the clamps keep both indices inside the array.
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
        // Weights the glow from 1.0 at the low end down to 0.16 at the high end.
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
            // Rows below the curve top glow, fading exponentially with distance, and a smaller
            // shape weight shortens the fade; rows above the top get 0.
            const auto v = r >= curveTop
                               ? std::exp (-((r - curveTop) / (sh * 0.2f + 0.07f)) * 2.45f) * sh * (L * 0.22f + 0.08f) * gain
                               : 0.0f;

            const auto hash = ((std::uint32_t) y * 19349663u) ^ ((std::uint32_t) x * 73856093u);
            auto& pixel = pixelAt (pixels, x, y);
            // New light adds to the old alpha kept at 0.93, so a steady column settles near 14
            // times its per-tick value, up to the 0.7 cap, and silence fades it out.
            const auto a = dither (hash) * v + alphaOf (pixel) * inputFade;
            // The colour is rewritten every time; only the alpha carries over from tick to tick.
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
        // The combined level lifts the input by 0.38 of the added magnitude; the amber glow fills
        // the rows between its top and the input's top.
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
            // Glows only where the combined curve lies above the input by more than 0.004. The
            // sine gives 0.72 at both ends of the gap and 1.0 midway, and the 0.01 floor keeps the
            // division finite.
            const auto u = (r >= tc && r <= ti && Lc > Li + 0.004f)
                               ? (std::sin ((r - tc) / std::max (ti - tc, 0.01f) * 3.1415927f) * 0.28f + 0.72f)
                                     * ((Lc - Li) * 0.16f + 0.055f)
                               : 0.0f;

            const auto hash = ((std::uint32_t) y * 83492791u) ^ ((std::uint32_t) x * 19349663u);
            auto& pixel = pixelAt (pixels, x, y);
            // Fades the same way as the input glow, but keeps 0.92 per tick and caps at 0.34.
            const auto a = dither (hash) * u + alphaOf (pixel) * addedFade;
            pixel = Palette::amber.withAlpha (juce::jlimit (0.0f, addedAlphaCap, a)).getPixelARGB();
        }
    }
}

float MassDisplay::getOverlayOpacity() const noexcept
{
    // Ranges from 0.015 at no mass to 0.16 at full mass.
    return massLevel * 0.145f + 0.015f;
}

void MassDisplay::PlotLayer::draw (juce::Graphics& g, float scale) const
{
    if (content.isEmpty())
        return;

    // One device pixel per image pixel, so the renderer blits instead of resampling.
    const auto topLeft = deviceArea.getPosition() + content.getPosition();
    // Translates to the layer's device position and scales by 1/scale, so that under the device
    // transform the image lands pixel for pixel.
    g.drawImageTransformed (image.getClippedImage (content),
                            juce::AffineTransform::translation ((float) topLeft.x, (float) topLeft.y).scaled (1.0f / scale));
}

void MassDisplay::paintFrameAndGrid (juce::Graphics& g, const PlotGeometry& plot)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    const auto inner = bounds.reduced (7.0f);

    g.setColour (juce::Colour (0xff020809));
    g.fillRoundedRectangle (bounds, 9.0f);
    g.setColour (juce::Colour (0xff425e59));
    g.drawRoundedRectangle (bounds, 9.0f, 1.2f);
    g.setColour (juce::Colour (0xff010a0b));
    g.fillRoundedRectangle (inner, 5.5f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (12.0f, 8.0f, 7.0f + inner.getWidth() - 5.0f, 8.0f, 1.0f);
    g.setColour (juce::Colour (0xff0d292a));
    g.drawRoundedRectangle (inner, 5.5f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.12f));

    const auto pw = plot.area.getWidth(), ph = plot.area.getHeight();

    // log10(f / 20) maps 20 Hz to the plot's left edge and 200 Hz to its right, matching the band
    // spacing; truncation puts each line on a whole pixel.
    if (ph > 0.0f)
        for (auto frequency : { 20.0f, 30.0f, 50.0f, 75.0f, 100.0f, 150.0f, 200.0f })
            g.drawVerticalLine (truncate (std::log10 (frequency / 20.0f) * pw + plotLeft), plot.area.getY(), plot.area.getBottom());

    if (pw > 0.0f)
        for (int j = 0; j <= 4; ++j)
            g.drawHorizontalLine (truncate (ph * (float) j * 0.25f + plot.area.getY()), plotLeft, plot.area.getRight());
}

MassDisplay::PlotLayer MassDisplay::makeLayer (juce::Rectangle<int> deviceArea, float scale,
                                               const std::function<void (juce::Graphics&)>& drawContent)
{
    // Aggregate order: image, device area, content (the whole image) and source version 0; the
    // image starts cleared.
    PlotLayer layer { juce::Image (juce::Image::ARGB, deviceArea.getWidth(), deviceArea.getHeight(), true, juce::NativeImageType()),
                      deviceArea, deviceArea.withZeroOrigin(), 0 };
    juce::Graphics g (layer.image);
    // Scaling, then shifting by the area's origin, makes logical drawing land at device pixels
    // counted from the area's corner.
    g.addTransform (juce::AffineTransform::scale (scale).translated ((float) -deviceArea.getX(), (float) -deviceArea.getY()));
    drawContent (g);
    return layer;
}

void MassDisplay::keepScaledOverlay (const juce::Image& overlay, const PlotGeometry& plot, float scale)
{
    // The picture is scaled down from its full size once per plot size, not on every tick.
    const auto deviceArea = (plot.area * scale).getSmallestIntegerContainer();

    // Rebuilt only when isFor is false for this area; the version stays 0 because the picture
    // never changes.
    if (! scaledOverlay.isFor (deviceArea, 0))
        scaledOverlay = makeLayer (deviceArea, scale, [&] (juce::Graphics& layer)
        {
            // The picture fills the slightly inset picture area, leaving the layer's margin
            // transparent.
            layer.drawImage (overlay, plot.pictureArea, juce::RectanglePlacement::stretchToFit);
        });
}

bool MassDisplay::composesPlot (const PlotGeometry& plot, float scale) const
{
    // The own composition repeats the renderer's whole-pixel fills; a plot that does not lie
    // on whole device pixels has soft edges only the renderer draws.
    const auto devicePlot = plot.area * scale;
    // At scale 1.5, a plot at 54, 46 of 852 by 215 maps to 81, 69 of 1278 by 322.5; that is not
    // whole, so the renderer path is taken.
    return areDrawingCachesEnabled() && ! devicePlot.isEmpty() && devicePlot.toNearestInt().toFloat() == devicePlot;
}

void MassDisplay::drawPlotPictures (juce::Graphics& g, const PlotGeometry& plot, float scale)
{
    // A missing overlay only skips the picture; the glows still draw.
    if (const auto& overlay = getOverlayImage(); overlay.isValid())
    {
        g.setOpacity (getOverlayOpacity());

        if (areDrawingCachesEnabled())
        {
            keepScaledOverlay (overlay, plot, scale);
            scaledOverlay.draw (g, scale);
        }
        else
        {
            g.drawImage (overlay, plot.pictureArea, juce::RectanglePlacement::stretchToFit);
        }
    }

    // Images are drawn with the current colour's opacity, which the grid left at 0.12.
    g.setOpacity (1.0f);

    if (inputImage.isValid())
        g.drawImage (inputImage, plot.area, juce::RectanglePlacement::stretchToFit);

    if (addedImage.isValid())
        g.drawImage (addedImage, plot.area, juce::RectanglePlacement::stretchToFit);
}

void MassDisplay::drawComposedPlot (juce::Graphics& g, const PlotGeometry& plot, float scale)
{
    const auto& overlay = getOverlayImage();
    // composesPlot has already checked that the device area is whole, so rounding changes nothing.
    const auto deviceArea = (plot.area * scale).toNearestInt();

    // Paints the frame and grid under the plot once per area, into a layer the composition reads
    // as its background.
    if (! plotBackground.isFor (deviceArea, 0))
        plotBackground = makeLayer (deviceArea, scale, [&] (juce::Graphics& layer) { paintFrameAndGrid (layer, plot); });

    if (overlay.isValid())
        keepScaledOverlay (overlay, plot, scale);

    if (! composedPlot.isFor (deviceArea, glowVersion))
    {
        // Reallocated only when the size changes, and left uncleared, because composePlot writes
        // every pixel of every row.
        if (composedPlot.image.getBounds() != deviceArea.withZeroOrigin())
            composedPlot.image = juce::Image (juce::Image::ARGB, deviceArea.getWidth(), deviceArea.getHeight(), false,
                                              juce::NativeImageType());

        composedPlot.deviceArea = deviceArea;
        composedPlot.content = deviceArea.withZeroOrigin();
        composedPlot.sourceVersion = glowVersion;
        composePlot (overlay.isValid(), juce::Colour().withAlpha (getOverlayOpacity()).getAlpha(), plot, scale);
    }

    g.setOpacity (1.0f);
    composedPlot.draw (g, scale);
}

void MassDisplay::composePlot (bool withOverlay, juce::uint8 overlayOpacity, const PlotGeometry& plot, float scale)
{
    const auto area = composedPlot.deviceArea;
    const auto width = area.getWidth();
    // The rows start zeroed, so with either glow image missing, composeRow blends transparent glow
    // pixels, which leave the picture unchanged.
    std::vector<juce::uint8> inputRow ((size_t) width * 4), addedRow ((size_t) width * 4);
    std::optional<StretchedRows> inputGlow, addedGlow;

    if (inputImage.isValid() && addedImage.isValid())
    {
        // Uses the stretch-to-fit mapping drawImage uses for the glows, taken on to device pixels.
        const auto toDevice = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                  .getTransformToFit (inputImage.getBounds().toFloat(), plot.area)
                                  .scaled (scale);
        inputGlow.emplace (inputImage, toDevice, area);
        addedGlow.emplace (addedImage, toDevice, area);
    }

    // The renderer blends the inside of an image drawn at opacity byte a with
    // 255 (a + 1) / 256, truncated, or in full from 254 up.
    const auto insideAlpha = (255 * (overlayOpacity + 1)) >> 8;
    // Byte 40 gives 255 · 41 >> 8 = 40 and byte 253 gives 253. Byte 254 gives 254, which switches
    // to 256, the full copy.
    const auto overlayExtraAlpha = insideAlpha < 0xfe ? insideAlpha : 256;

    // Row y of the background, overlay and output images is the same device row, since all three
    // cover the same area.
    const juce::Image::BitmapData background (plotBackground.image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (composedPlot.image, juce::Image::BitmapData::writeOnly);
    std::optional<juce::Image::BitmapData> picture;

    if (withOverlay)
        picture.emplace (scaledOverlay.image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        if (inputGlow)
        {
            inputGlow->fillRow (y, inputRow.data());
            addedGlow->fillRow (y, addedRow.data());
        }

        composeRow (background.getLinePointer (y), picture ? picture->getLinePointer (y) : nullptr, overlayExtraAlpha,
                    inputRow.data(), addedRow.data(), out.getLinePointer (y), width);
    }
}

void MassDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = w / 960.0f;
    const auto R = [] (float v) { return juce::roundToInt (v); };

    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    auto plotArea = bounds.reduced (7.0f).reduced (47.0f, 32.0f);
    plotArea.removeFromTop (7.0f);
    const PlotGeometry plot { plotArea, plotArea.reduced (0.015f * plotArea.getWidth(), 0.035f * plotArea.getHeight()) };

    const auto pw = plotArea.getWidth();
    const auto ph = plotArea.getHeight();
    const auto bottom = plotArea.getBottom();
    const auto right = plotArea.getRight();

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Painted first, behind the frame, so the rounded corners show the parent.
    backdrop.paint (g, 10);

    if (composesPlot (plot, scale))
    {
        {
            // The composed plot is opaque and covers the plot completely.
            juce::Graphics::ScopedSaveState state (g);
            // Clipping out the plot keeps the frame and grid from being painted where the composed
            // plot covers them.
            g.excludeClipRegion (plotArea.toNearestInt());
            paintFrameAndGrid (g, plot);
        }

        drawComposedPlot (g, plot, scale);
    }
    else
    {
        paintFrameAndGrid (g, plot);
        drawPlotPictures (g, plot, scale);
    }

    constexpr int numPoints = 96;
    juce::Path inputArea, inputCurve, addedPath;
    // Each lineTo takes three floats, so this leaves room for every point plus the start, the
    // closing corner and the close.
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

        // Splits the added curve into separate runs wherever the combined level is not more than
        // 0.003 above the input.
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

    // The input gets a cyan fill, a wide faint stroke, then a thin full one; the added runs get
    // the same glow-then-line pair in amber.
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
    // Text sizes scale with the width against 960; the plot and frame insets do not.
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
    // 50 and 100 Hz sit at log10(2.5) and log10(5) of the width, the grid's own mapping, and each
    // label is centred on its line.
    g.drawText ("50", truncate (std::log10 (2.5f) * pw + plotLeft) - R (15.0f * s), yx, R (30.0f * s), labelHeight,
                juce::Justification::centred, true);
    g.drawText ("100", truncate (std::log10 (5.0f) * pw + plotLeft) - R (18.0f * s), yx, R (36.0f * s), labelHeight,
                juce::Justification::centred, true);
    g.drawText ("200 Hz", truncate (right) - R (58.0f * s), yx, R (58.0f * s), labelHeight,
                juce::Justification::right, true);
}
} // namespace editor_internal
