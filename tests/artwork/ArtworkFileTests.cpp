/*
 * Checks the committed PNG artwork against a table of expected facts, once per picture through a
 * parameterised suite, and checks the knob face alone for a centred, round cap. Each test reads
 * the file from the resources folder: one reads the IHDR fields directly, one compares the file
 * with its copy compiled into BinaryData, and one decodes it to measure transparency and average
 * colour. The table's order matters, because the test names and the knob-face test pick entries by
 * index.
 */
#include <BinaryData.h>

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace
{
// Both transparent shares are fractions of all pixels whose alpha is zero, bounds included.
struct Artwork
{
    const char* fileName;
    int width, height;
    int colourType; // 2 = RGB, 6 = RGBA
    double minTransparentShare, maxTransparentShare;
    bool tealGreen; // the knob face is charcoal and metal instead
    const char* embeddedData;
    int embeddedSize;
};

const Artwork artworks[] {
    { "torvanel-chassis-texture-v1.png", 1672, 940, 2, 0.0, 0.0, true,
      BinaryData::torvanelchassistexturev1_png, BinaryData::torvanelchassistexturev1_pngSize },
    { "torvanel-knob-face-v2.png", 1270, 1239, 6, 0.44, 0.56, false,
      BinaryData::torvanelknobfacev2_png, BinaryData::torvanelknobfacev2_pngSize },
    { "torvanel-gnarly-bass-overlay-v1.png", 1916, 821, 6, 0.28, 0.40, true,
      BinaryData::torvanelgnarlybassoverlayv1_png, BinaryData::torvanelgnarlybassoverlayv1_pngSize },
};

// Lets failure messages name the parameter by its file name instead of its bytes.
void PrintTo (const Artwork& art, std::ostream* os)
{
    *os << art.fileName;
}

juce::File fileOf (const Artwork& art)
{
    return juce::File (TORVANEL_RESOURCES_DIR).getChildFile (art.fileName);
}

// Reads four bytes at offset as an unsigned big-endian number, the way PNG stores widths and
// heights; the caller keeps offset + 4 within the block.
juce::uint32 bigEndian32 (const juce::MemoryBlock& bytes, size_t offset)
{
    const auto* b = static_cast<const juce::uint8*> (bytes.getData()) + offset;
    return (juce::uint32 (b[0]) << 24) | (juce::uint32 (b[1]) << 16) | (juce::uint32 (b[2]) << 8) | juce::uint32 (b[3]);
}

class ArtworkFile : public testing::TestWithParam<Artwork>
{
};

TEST_P (ArtworkFile, HeaderGivesSizeEightBitFormatAndNoInterlace)
{
    const auto& art = GetParam();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (fileOf (art).loadFileAsData (bytes)) << art.fileName;
    // 33 bytes cover the 8-byte signature, the chunk's length and type, its 13 data bytes and its
    // CRC.
    ASSERT_GE (bytes.getSize(), (size_t) 33);

    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_EQ (0, memcmp (bytes.getData(), signature, sizeof (signature)));
    EXPECT_EQ (0, memcmp (bytes.begin() + 12, "IHDR", 4)) << "the first chunk must be the header";

    // IHDR data starts at 16: width, then height, then bit depth at 8, colour type at 9 and
    // interlace method at 12.
    const auto* header = static_cast<const juce::uint8*> (bytes.getData()) + 16;
    EXPECT_EQ (bigEndian32 (bytes, 16), (juce::uint32) art.width);
    EXPECT_EQ (bigEndian32 (bytes, 20), (juce::uint32) art.height);
    EXPECT_EQ (header[8], 8) << "bit depth";
    EXPECT_EQ (header[9], art.colourType) << "colour type";
    EXPECT_EQ (header[12], 0) << "interlace method";
}

TEST_P (ArtworkFile, IsEmbeddedByteForByte)
{
    const auto& art = GetParam();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (fileOf (art).loadFileAsData (bytes));
    // Comparing sizes first keeps memcmp within the embedded array.
    ASSERT_EQ (bytes.getSize(), (size_t) art.embeddedSize);
    EXPECT_EQ (0, memcmp (bytes.getData(), art.embeddedData, bytes.getSize()));
}

// Transparent shares as the drawing code expects them, and a dark, teal-green picture.
TEST_P (ArtworkFile, DecodesToADarkTealPictureWithItsShareOfTransparency)
{
    const auto& art = GetParam();
    const auto image = juce::ImageFileFormat::loadFrom (fileOf (art));
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), art.width);
    ASSERT_EQ (image.getHeight(), art.height);
    EXPECT_EQ (image.hasAlphaChannel(), art.colourType == 6);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Colour sums cover only pixels with nonzero alpha, so transparent areas do not darken the
    // average.
    double transparent = 0, red = 0, green = 0, blue = 0, seen = 0;
    for (int y = 0; y < art.height; ++y)
    {
        for (int x = 0; x < art.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            if (c.getAlpha() == 0)
            {
                ++transparent;
                continue;
            }
            red += c.getRed();
            green += c.getGreen();
            blue += c.getBlue();
            ++seen;
        }
    }

    // Transparent pixels over the whole image; the chassis, with both bounds 0, may have none.
    const auto share = transparent / (double (art.width) * art.height);
    EXPECT_GE (share, art.minTransparentShare);
    EXPECT_LE (share, art.maxTransparentShare);

    // Guards the divisions below against an all-transparent picture.
    ASSERT_GT (seen, 0.0);
    red /= seen;
    green /= seen;
    blue /= seen;
    EXPECT_LT ((red + green + blue) / 3.0, 110.0) << "the pictures are dark";
    if (art.tealGreen)
    {
        // The green and blue averages must each exceed red by more than 10.
        EXPECT_GT (green, red + 10.0) << "teal-green, not grey";
        EXPECT_GT (blue, red + 10.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Committed, ArtworkFile, testing::ValuesIn (artworks),
                          [] (const testing::TestParamInfo<Artwork>& param)
                          {
                              // Names follow array order: index 0 is the chassis, 1 the knob face,
                              // and anything after it the overlay.
                              return std::string (param.index == 0 ? "ChassisTexture"
                                                  : param.index == 1 ? "KnobFace"
                                                                    : "Overlay");
                          });

// The knob face is stretched into a square around the knob's centre: its cap must sit in the
// middle and fill the same fraction of each side, or the knob would look off-centre or oval.
TEST (KnobFaceArtwork, CapIsCentredAndRoundOnceStretchedToASquare)
{
    const auto image = juce::ImageFileFormat::loadFrom (fileOf (artworks[1]));
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    // The box starts inverted so the first opaque pixel sets all four edges; right stays -1 when
    // no pixel is opaque.
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    ASSERT_GE (right, left);
    // For the 1270x1239 face the centre is at 634.5 in x and 619 in y; the box's middle must lie
    // within 2 pixels of it.
    EXPECT_NEAR (0.5 * (left + right), 0.5 * (image.getWidth() - 1), 2.0);
    EXPECT_NEAR (0.5 * (top + bottom), 0.5 * (image.getHeight() - 1), 2.0);
    const auto widthShare = (right - left + 1) / (double) image.getWidth();
    const auto heightShare = (bottom - top + 1) / (double) image.getHeight();
    // Stretching scales each axis on its own, so equal shares give a round cap.
    EXPECT_NEAR (widthShare, heightShare, 0.005);

    // The exact middle must be opaque, and two opposite corners fully transparent.
    EXPECT_EQ (pixels.getPixelColour (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 255);
    for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (image.getWidth() - 1, image.getHeight() - 1) })
        EXPECT_EQ (pixels.getPixelColour (corner.x, corner.y).getAlpha(), 0);
}
} // namespace
