/*
 * Decodes each embedded PNG once, in a function-local static. Every chunk's bounds and checksum
 * are checked first, so damaged bytes give an invalid image instead of reaching the decoder. Each
 * attempt bumps a counter, and a test switch makes later decodes read a copy with one byte
 * altered.
 */
#include "EmbeddedImages.h"

#include <BinaryData.h>

#include <array>
#include <atomic>
#include <cstring>

namespace editor_internal
{
namespace
{
std::atomic<int> decodeCount { 0 };
std::atomic<bool> decodeFromDamagedData { false };

juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
{
    return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
}

// Computes the CRC-32 that PNG stores after each chunk, table-driven; the table is built once, on
// the first call.
juce::uint32 pngCrc (const juce::uint8* p, size_t n) noexcept
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();

    juce::uint32 c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// JUCE's PNG reader, built against the system libpng, crashes on a damaged file instead of
// failing, so damage is caught here first: from the header chunk to the end chunk, every
// chunk must lie inside the data and match its checksum.
bool isIntactPng (const juce::uint8* data, size_t size) noexcept
{
    static const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (size < sizeof (signature) || std::memcmp (data, signature, sizeof (signature)) != 0)
        return false;

    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum over type and
    // data, so it takes 12 bytes beyond its data. The loop runs while that much remains, and pos
    // never passes size, so the subtractions cannot wrap.
    for (size_t pos = sizeof (signature); size - pos >= 12;)
    {
        const auto length = (size_t) readBigEndian32 (data + pos);
        const auto* type = data + pos + 4;

        if (length > size - pos - 12
            || (pos == sizeof (signature) && std::memcmp (type, "IHDR", 4) != 0)
            || pngCrc (type, length + 4) != readBigEndian32 (type + 4 + length))
            return false;

        if (std::memcmp (type, "IEND", 4) == 0)
            return true;

        // After a 13-byte header chunk at offset 8, the next chunk starts at 8 + 13 + 12 = 33.
        pos += length + 12;
    }

    // Data that runs out before an end chunk counts as damaged.
    return false;
}

juce::Image decodeIfIntact (const void* data, size_t size)
{
    if (! isIntactPng (static_cast<const juce::uint8*> (data), size))
        return {};

    return juce::ImageFileFormat::loadFrom (data, size);
}

juce::Image decode (const char* data, int size)
{
    decodeCount.fetch_add (1, std::memory_order_relaxed);

    if (decodeFromDamagedData.load (std::memory_order_relaxed))
    {
        juce::MemoryBlock damaged (data, (size_t) size);
        // The copy differs from the embedded bytes only in its middle byte; the chunk check then
        // decides whether it decodes.
        damaged[damaged.getSize() / 2] ^= 0x5a;
        return decodeIfIntact (damaged.getData(), damaged.getSize());
    }

    return decodeIfIntact (data, (size_t) size);
}
} // namespace

const juce::Image& getChassisImage()
{
    // A function-local static is initialised once, thread-safely, so each image is decoded at most
    // once per module.
    static const juce::Image image = decode (BinaryData::torvanelchassistexturev1_png,
                                             BinaryData::torvanelchassistexturev1_pngSize);
    return image;
}

const juce::Image& getKnobFaceImage()
{
    static const juce::Image image = decode (BinaryData::torvanelknobfacev2_png,
                                             BinaryData::torvanelknobfacev2_pngSize);
    return image;
}

const juce::Image& getOverlayImage()
{
    static const juce::Image image = decode (BinaryData::torvanelgnarlybassoverlayv1_png,
                                             BinaryData::torvanelgnarlybassoverlayv1_pngSize);
    return image;
}

int getEmbeddedImageDecodeCount() noexcept
{
    return decodeCount.load (std::memory_order_relaxed);
}

void failEmbeddedImageDecodesForTesting() noexcept
{
    decodeFromDamagedData.store (true, std::memory_order_relaxed);
}
} // namespace editor_internal
