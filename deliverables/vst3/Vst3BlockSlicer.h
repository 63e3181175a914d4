#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's own way to the VST3 interfaces; the wrapper has them in full already.
#ifndef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY
 #define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#endif
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <vector>

/**
    A host may send a block longer than the longest it announced, or any block after
    announcing none, while JUCE's VST3 wrapper copies every block through buffers of the
    announced length. The wrapper prepares for the length getPreparedLength gives and takes a
    longer block in slices of that length: each slice is the host's block seen from one sample
    on, the same buses with every channel pointer moved on, so the block sounds as the same
    audio in blocks of the prepared length does.

    The slices' bus lists live here, made ready by prepare(); cutting allocates nothing.
*/
class Vst3BlockSlicer
{
public:
    Vst3BlockSlicer() = default;

    /** The length the wrapper prepares for, from the longest block a host announced. A host
        that announces none (zero or less) gets the wrapper's own length before any set-up,
        1024; an announcement beyond what any host sends (2^20 samples, 22 seconds at 48 kHz)
        is held there, so a number from the host never sizes an allocation unchecked. */
    static int getPreparedLength (Steinberg::int32 announcedLength);

    /** Makes room for slices of blocks whose buses the wrapper can take: up to these many
        buses each way, of up to that many channels. Allocates; call it where the wrapper
        prepares its buffers. */
    void prepare (int preparedLength, int numInputBuses, int numOutputBuses, int maximumChannelsPerBus);

    int getPreparedLength() const noexcept  { return preparedLength; }

    /** The block from its sample start on, at most the prepared length, with the block's
        sample type (float or double). The wrapper tells whether it can take the block's
        input and output buses as they are; where it cannot, the slice's buses are as
        unusable to it (one more than the processor has), so the wrapper treats every slice
        as it would have treated the block. Valid until the next call. */
    template <typename Sample>
    Steinberg::Vst::ProcessData& getSlice (const Steinberg::Vst::ProcessData& block, int start, bool inputsFit, bool outputsFit);

    /** Silences every output channel of the block, as the wrapper does for outputs it cannot
        take: its slices leave them alone. */
    template <typename Sample>
    static void clearOutputs (const Steinberg::Vst::ProcessData& block);

    /** Moves a host's process context on by a slice's length: the positions in samples, in
        quarter notes and of the last bar line, and the system time, where the context holds
        them, as a host that sent the slices as blocks would have. */
    static void advance (Steinberg::Vst::ProcessContext& context, int numSamples);

private:
    struct Buses
    {
        std::vector<Steinberg::Vst::AudioBusBuffers> buses;
        std::vector<float*> floatChannels;
        std::vector<double*> doubleChannels;

        void prepare (int numBuses, int maximumChannelsPerBus);

        template <typename Sample>
        std::vector<Sample*>& getChannels();

        template <typename Sample>
        Steinberg::int32 cut (const Steinberg::Vst::AudioBusBuffers* hostBuses, Steinberg::int32 numHostBuses,
                              int start, bool fits, int maximumChannelsPerBus);
    };

    Steinberg::Vst::ProcessData slice;
    Buses inputs, outputs;
    int preparedLength = 0, maximumChannelsPerBus = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vst3BlockSlicer)
};
