#include "Vst3SavedState.h"

#include "audio_engine/TorvanelAudioProcessor.h"
#include "audio_engine/UntrustedXmlLimits.h"

#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
 #define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr char trailerMark[] = "JUCEPrivateData";
constexpr std::size_t markSize = sizeof (trailerMark) - 1;
constexpr std::size_t sizeFieldSize = sizeof (juce::uint64);

// The zero bytes ahead of the private data, the size field and the mark.
constexpr std::size_t fixedTrailerSize = sizeFieldSize + sizeFieldSize + markSize;

// What the wrapper's unknown-size reading asked for at a time.
constexpr std::size_t firstReadSize = 4096;

// What the wrapper writes as its private data when it keeps the bypass itself.
juce::MemoryBlock privateDataWritten (bool bypassed)
{
    juce::ValueTree privateData (trailerMark);
    privateData.setProperty ("Bypass", juce::var (bypassed), nullptr);

    juce::MemoryOutputStream stream;
    privateData.writeToStream (stream);
    return stream.getMemoryBlock();
}
} // namespace

Vst3SavedState::Vst3SavedState (const void* dataIn, std::size_t processorStateSizeIn, std::optional<bool> bypassIn)
    : data (dataIn), processorStateSize (processorStateSizeIn), bypass (bypassIn)
{
}

std::optional<Vst3SavedState> Vst3SavedState::read (const void* data, std::size_t sizeInBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    if (sizeInBytes < markSize || std::memcmp (bytes + sizeInBytes - markSize, trailerMark, markSize) != 0)
        return Vst3SavedState (data, sizeInBytes, std::nullopt);

    if (sizeInBytes < fixedTrailerSize)
        return std::nullopt;

    const auto privateDataSize = juce::ByteOrder::littleEndianInt64 (bytes + sizeInBytes - markSize - sizeFieldSize);

    if (privateDataSize > sizeInBytes - fixedTrailerSize)
        return std::nullopt;

    const auto processorStateSize = sizeInBytes - fixedTrailerSize - (std::size_t) privateDataSize;

    if (privateDataSize == 0)
        return Vst3SavedState (data, processorStateSize, std::nullopt);

    const auto* privateData = bytes + processorStateSize + sizeFieldSize;

    for (const auto bypassed : { false, true })
    {
        const auto written = privateDataWritten (bypassed);

        if (written.getSize() == privateDataSize && std::memcmp (written.getData(), privateData, written.getSize()) == 0)
            return Vst3SavedState (data, processorStateSize, bypassed);
    }

    return std::nullopt;
}

bool Vst3SavedState::restoreProcessor (juce::AudioProcessor& processor) const
{
    // The module's processor is always ours; only it tells whether it took the blob.
    auto* torvanel = dynamic_cast<TorvanelAudioProcessor*> (&processor);
    jassert (torvanel != nullptr);

    return torvanel != nullptr && torvanel->restoreState (data, (int) processorStateSize);
}

std::optional<bool> Vst3SavedState::getBypass() const
{
    return bypass;
}

std::size_t Vst3SavedState::getLargestSize()
{
    static const auto largestPrivateData = std::max (privateDataWritten (false).getSize(), privateDataWritten (true).getSize());
    return UntrustedXmlLimits::maximumStateBlobBytes + fixedTrailerSize + largestPrivateData;
}

std::optional<juce::MemoryBlock> Vst3SavedState::readStream (Steinberg::IBStream& stream, juce::int64 claimedSize,
                                                             bool countsBytesOfFailedReads)
{
    const auto largest = getLargestSize();
    const auto isSized = claimedSize > 0 && (juce::uint64) claimedSize <= largest;

    // Holding one byte more than the largest state tells that the stream is too long.
    const auto limit = isSized ? (std::size_t) claimedSize : largest + 1;
    juce::MemoryBlock bytes;
    std::size_t numBytes = 0;

    while (numBytes < limit)
    {
        // Doubling keeps the copying linear, whatever the stream's chunks. Zeros, not old heap
        // bytes, stand where a read reports more than it wrote.
        if (numBytes == bytes.getSize())
            bytes.setSize (std::min (limit, std::max (firstReadSize, 2 * bytes.getSize())), true);

        const auto asked = (Steinberg::int32) std::min<std::size_t> (bytes.getSize() - numBytes, std::numeric_limits<Steinberg::int32>::max());
        Steinberg::int32 numRead = 0;
        const auto status = stream.read (static_cast<char*> (bytes.getData()) + numBytes, asked, &numRead);

        if (status != Steinberg::kResultOk && ! countsBytesOfFailedReads)
            break;

        if (numRead < 0 || numRead > asked)
            return std::nullopt;

        if (numRead == 0)
            break;

        numBytes += (std::size_t) numRead;
    }

    if (! isSized && numBytes > largest)
        return std::nullopt;

    bytes.setSize (numBytes);
    return bytes;
}
