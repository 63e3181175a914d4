#include "StretchedRows.h"

#include <cstring>

#include <emmintrin.h>

namespace editor_internal
{
namespace
{
/** The software renderer's bilinear fill steps through a span in 1/256 pixels between the
    source positions of the span's two ends, offset by half a pixel; these are its steps. */
void fillSamplePoints (StretchedRows::SamplePoint* points, int count, float spanStart, float spanEnd, int sourceSize)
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
            points[i] = index < 0 ? StretchedRows::SamplePoint { 0, 0, 0 } : StretchedRows::SamplePoint { sourceSize - 1, sourceSize - 1, 0 };

        error += remainder;
        position += step;

        if (error > 0)
        {
            error -= count;
            ++position;
        }
    }
}

/** out = ((256 - w) x upper + w x lower + 32768) >> 16 for sums of up to 65280, exactly, in
    16-bit lanes: with U = 256 Uh + Ul, the sum is 256 (weighted highs) + (weighted lows) +
    32768, and the result, at most 255, needs no more than 16 bits at any step. */
void blendRows (const juce::uint16* upper, const juce::uint16* lower, juce::uint32 w, juce::uint8* out, size_t count)
{
    const auto upperWeight = _mm_set1_epi16 ((short) (256 - w)), lowerWeight = _mm_set1_epi16 ((short) w);
    const auto lowBytes = _mm_set1_epi16 (0xff), half = _mm_set1_epi16 (128);

    const auto blend8 = [&] (const juce::uint16* u, const juce::uint16* l)
    {
        const auto uv = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (u));
        const auto lv = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (l));
        const auto highs = _mm_add_epi16 (_mm_mullo_epi16 (_mm_srli_epi16 (uv, 8), upperWeight),
                                          _mm_mullo_epi16 (_mm_srli_epi16 (lv, 8), lowerWeight));
        const auto lows = _mm_add_epi16 (_mm_mullo_epi16 (_mm_and_si128 (uv, lowBytes), upperWeight),
                                         _mm_mullo_epi16 (_mm_and_si128 (lv, lowBytes), lowerWeight));
        return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (highs, _mm_srli_epi16 (lows, 8)), half), 8);
    };

    size_t i = 0;

    for (; i + 16 <= count; i += 16)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (blend8 (upper + i, lower + i), blend8 (upper + i + 8, lower + i + 8)));

    for (; i < count; ++i)
        out[i] = (juce::uint8) (((256 - w) * upper[i] + w * lower[i] + 32768) >> 16);
}
} // namespace

StretchedRows::StretchedRows (const juce::Image& sourceImage, const juce::AffineTransform& sourceToDevice, juce::Rectangle<int> deviceArea)
    : source (sourceImage, juce::Image::BitmapData::readOnly),
      width (deviceArea.getWidth()),
      columns ((size_t) width),
      rows ((size_t) deviceArea.getHeight())
{
    const auto inverse = sourceToDevice.inverted();

    // A span's source positions, as the renderer interpolates them from its two ends.
    const auto fillSpan = [&] (SamplePoint* points, int x, int y, int count, bool alongRow)
    {
        auto x1 = (float) x + 0.5f, y1 = (float) y + 0.5f;
        auto x2 = x1 + (float) count, y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);

        if (alongRow)
            fillSamplePoints (points, count, x1, x2, source.width);
        else
            fillSamplePoints (points, count, y1, y2, source.height);
    };

    // The renderer fills the first pixel of each row on its own, then the rest as one span.
    fillSpan (columns.data(), deviceArea.getX(), deviceArea.getY(), 1, true);

    if (width > 1)
        fillSpan (columns.data() + 1, deviceArea.getX() + 1, deviceArea.getY(), width - 1, true);

    for (int y = 0; y < deviceArea.getHeight(); ++y)
        fillSpan (&rows[(size_t) y], deviceArea.getX(), deviceArea.getY() + y, 1, false);

    findInk();

    for (auto x = inkColumns.getStart(); x < inkColumns.getEnd(); ++x)
    {
        const auto w = (short) columns[(size_t) x].weight, rest = (short) (256 - w);
        columnWeights.push_back ({ rest, rest, rest, rest, w, w, w, w });
    }

    for (auto& rowSums : sums)
        rowSums.resize ((size_t) inkColumns.getLength() * 4 + 4);
}

void StretchedRows::fillRow (int y, juce::uint8* out)
{
    if (! inkRows.contains (y))
    {
        std::fill (out, out + width * 4, (juce::uint8) 0);
        return;
    }

    std::fill (out, out + inkColumns.getStart() * 4, (juce::uint8) 0);
    std::fill (out + inkColumns.getEnd() * 4, out + width * 4, (juce::uint8) 0);

    const auto& r = rows[(size_t) y];
    const auto* upperSums = sumsOf (r.lower);
    const auto* lowerSums = r.upper == r.lower ? upperSums : sumsOf (r.upper);
    blendRows (upperSums, lowerSums, r.weight, out + inkColumns.getStart() * 4, (size_t) inkColumns.getLength() * 4);
}

// Glow rarely fills the whole plot: what reads only transparent source pixels stays
// transparent and is not computed.
void StretchedRows::findInk()
{
    std::vector<bool> rowHasInk ((size_t) source.height), columnHasInk ((size_t) source.width);

    for (int y = 0; y < source.height; ++y)
    {
        const auto* pixel = source.getLinePointer (y);

        for (int x = 0; x < source.width; ++x, pixel += source.pixelStride)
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

    inkColumns = inkedRange (columns, columnHasInk);
    inkRows = inkColumns.isEmpty() ? juce::Range<int>() : inkedRange (rows, rowHasInk);
}

// Horizontal sums of a source row, 4 channels a pixel, each up to 256 x 255. A sample
// reads its pixel and the next one, whose weight is 0 at the right edge, so the source
// row is copied with one transparent pixel after it.
const juce::uint16* StretchedRows::sumsOf (int sourceRow)
{
    const auto slot = (size_t) (sourceRow & 1);
    auto* out = sums[slot].data();

    if (rowOfSums[slot] != sourceRow)
    {
        paddedRow.resize ((size_t) (source.width + 1) * 4);
        std::memcpy (paddedRow.data(), source.getLinePointer (sourceRow), (size_t) source.width * 4);

        for (auto x = inkColumns.getStart(); x < inkColumns.getEnd(); ++x, out += 4)
        {
            const auto* pair = paddedRow.data() + columns[(size_t) x].lower * 4;
            const auto pixels = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (pair)), _mm_setzero_si128());
            const auto weights = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (columnWeights[(size_t) (x - inkColumns.getStart())].data()));
            const auto products = _mm_mullo_epi16 (pixels, weights);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out), _mm_add_epi16 (products, _mm_srli_si128 (products, 8)));
        }

        rowOfSums[slot] = sourceRow;
    }

    return sums[slot].data();
}
} // namespace editor_internal
