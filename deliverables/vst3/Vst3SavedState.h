#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <optional>

namespace Steinberg
{
class IBStream;
}

/**
    A state blob as JUCE's VST3 wrapper saves it, handed back by a host: the processor's own
    blob, then the wrapper's trailer (eight zero bytes, its private data, the size of that
    data as a 64-bit number and the mark "JUCEPrivateData"). The blob comes from outside, so
    the trailer is believed only when it fits inside the blob and holds what the wrapper
    writes; the framework's reader of the private data trusts its bytes.
*/
class Vst3SavedState
{
public:
    /** The blob's parts, or nothing when it ends in the mark but the trailer does not fit or
        carries private data the wrapper never writes. A blob without the mark is all the
        processor's. The blob must outlive the result. */
    static std::optional<Vst3SavedState> read (const void* data, std::size_t sizeInBytes);

    /** Restores the processor's part: false when the processor refused it, and then nothing
        has changed. */
    bool restoreProcessor (juce::AudioProcessor& processor) const;

    /** The wrapper's own bypass, when the trailer carries it. */
    std::optional<bool> getBypass() const;

    /** The most bytes a state the module accepts can take: the processor's blob with the
        longest text it reads (its header, the text and the zero byte after it) and the
        largest trailer the wrapper writes. */
    static std::size_t getLargestSize();

    /** Reads a host's state stream from where it stands, gathering short reads. Nothing when
        a read reports a count it cannot have read (below zero or beyond what was asked), or
        when the stream holds more than getLargestSize(): it is read no further than one byte
        beyond that, whatever its size. A read that fails or gives nothing ends the stream, and
        its bytes count only where the host is known to fail reads that deliver. A size the
        stream claims, of at most getLargestSize(), ends the reading there, as the wrapper did;
        the memory taken grows with what was read, never with what a size claims. */
    static std::optional<juce::MemoryBlock> readStream (Steinberg::IBStream& stream, juce::int64 claimedSize,
                                                        bool countsBytesOfFailedReads);

private:
    Vst3SavedState (const void* data, std::size_t processorStateSize, std::optional<bool> bypass);

    const void* data;
    std::size_t processorStateSize;
    std::optional<bool> bypass;
};
