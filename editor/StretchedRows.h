#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace editor_internal
{
/** The rows of a small image as the software renderer's medium-quality fill stretches it
    with a transform over a device area, whole rows at a time and bit for bit, so a picture
    that changes every frame can be stretched without the renderer's generic per-pixel path.
    The weights of a pixel are products of a column weight and a row weight, so a row of
    horizontal sums per source row serves all the destination rows that read it. */
class StretchedRows
{
public:
    StretchedRows (const juce::Image& sourceImage, const juce::AffineTransform& sourceToDevice, juce::Rectangle<int> deviceArea);

    /** Row y of the stretched image (0 at the area's top), 4 bytes a pixel, as wide as the area. */
    void fillRow (int y, juce::uint8* out);

    /** Where one destination pixel samples its source along one axis: two neighbouring
        source indices (equal at the edges) and the weight of the second, out of 256. */
    struct SamplePoint
    {
        int lower, upper;
        juce::uint32 weight;
    };

private:
    void findInk();
    const juce::uint16* sumsOf (int sourceRow);

    const juce::Image::BitmapData source;
    const int width;
    std::vector<SamplePoint> columns, rows;
    juce::Range<int> inkColumns, inkRows;
    std::vector<std::array<short, 8>> columnWeights;
    std::vector<juce::uint16> sums[2];
    int rowOfSums[2] { -1, -1 };
    std::vector<juce::uint8> paddedRow;

    JUCE_DECLARE_NON_COPYABLE (StretchedRows)
};
} // namespace editor_internal
