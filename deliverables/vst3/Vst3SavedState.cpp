#include "Vst3SavedState.h"

#include "audio_engine/TorvanelAudioProcessor.h"

#include <cstring>

namespace
{
constexpr char trailerMark[] = "JUCEPrivateData";
constexpr std::size_t markSize = sizeof (trailerMark) - 1;
constexpr std::size_t sizeFieldSize = sizeof (juce::uint64);

// The zero bytes ahead of the private data, the size field and the mark.
constexpr std::size_t fixedTrailerSize = sizeFieldSize + sizeFieldSize + markSize;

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
