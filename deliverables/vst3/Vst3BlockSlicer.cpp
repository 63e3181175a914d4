/*
 * Cuts a host's block into slices for JUCE's VST3 wrapper without allocating. prepare sizes, for
 * each direction, one bus list and one float and one double channel-pointer array. getSlice copies
 * the block, shortens it and lets Buses::cut point each bus at a stride of the shared pointer
 * array, with every host channel moved on by the slice's start. A slice therefore reuses the same
 * storage and stays valid only until the next getSlice. clearOutputs and advance work on the
 * host's own data.
 */
#include "Vst3BlockSlicer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace Steinberg;

namespace
{
// What the wrapper prepares for before any set-up.
constexpr int defaultLength = 1024;
// 2^20 = 1048576 samples.
constexpr int longestPreparedLength = 1 << 20;

template <typename Sample>
Sample** getChannelPointers (const Vst::AudioBusBuffers& bus);

template <>
float** getChannelPointers<float> (const Vst::AudioBusBuffers& bus)    { return bus.channelBuffers32; }

template <>
double** getChannelPointers<double> (const Vst::AudioBusBuffers& bus)  { return bus.channelBuffers64; }

// Overloads picked by the pointer type, so cut fills either sample type with the same code.
void setChannelPointers (Vst::AudioBusBuffers& bus, float** channels)   { bus.channelBuffers32 = channels; }
void setChannelPointers (Vst::AudioBusBuffers& bus, double** channels)  { bus.channelBuffers64 = channels; }

// The wrapper reads a host's buses up to the first that claims channels without having any.
template <typename Sample>
bool endsTheBuses (const Vst::AudioBusBuffers& bus)
{
    // A bus with null pointers and zero channels does not end the list.
    return getChannelPointers<Sample> (bus) == nullptr && bus.numChannels > 0;
}

// The host's numbers may be anything: sums wrap instead of overflowing.
int64 wrappingSum (int64 a, int64 b)
{
    // Unsigned addition wraps modulo 2^64 where signed overflow would be undefined: INT64_MAX + 1
    // gives INT64_MIN.
    return (int64) ((std::uint64_t) a + (std::uint64_t) b);
}
} // namespace

int Vst3BlockSlicer::getPreparedLength (int32 announcedLength)
{
    // For example, 4096 stays 4096; 0 or -5 gives 1024; 2000000 gives 1048576.
    return announcedLength > 0 ? std::min ((int) announcedLength, longestPreparedLength) : defaultLength;
}

void Vst3BlockSlicer::prepare (int preparedLengthIn, int numInputBuses, int numOutputBuses, int maximumChannelsPerBusIn)
{
    preparedLength = preparedLengthIn;
    // A negative channel count becomes 0, so the sizes in Buses::prepare are never computed from a
    // negative number.
    maximumChannelsPerBus = std::max (0, maximumChannelsPerBusIn);
    inputs.prepare (numInputBuses, maximumChannelsPerBus);
    outputs.prepare (numOutputBuses, maximumChannelsPerBus);
}

void Vst3BlockSlicer::Buses::prepare (int numBuses, int maximumChannelsPerBus)
{
    // One bus more than the processor has, for slices of a block whose buses do not fit;
    // every bus has channel pointers, even one with no channels.
    const auto numSlots = (size_t) std::max (0, numBuses) + 1;
    buses.assign (numSlots, {});
    // The extra pointer keeps data() non-null when buses have no channels; 2 buses of 2 channels
    // give 3 slots, 3 * 2 + 1 = 7 pointers.
    floatChannels.assign (numSlots * (size_t) maximumChannelsPerBus + 1, nullptr);
    doubleChannels.assign (numSlots * (size_t) maximumChannelsPerBus + 1, nullptr);
}

template <>
std::vector<float*>& Vst3BlockSlicer::Buses::getChannels<float>()    { return floatChannels; }

template <>
std::vector<double*>& Vst3BlockSlicer::Buses::getChannels<double>()  { return doubleChannels; }

template <typename Sample>
int32 Vst3BlockSlicer::Buses::cut (const Vst::AudioBusBuffers* hostBuses, int32 numHostBuses,
                                   int start, bool fits, int maximumChannelsPerBus)
{
    auto& channels = getChannels<Sample>();
    // The last slot is the extra one.
    const auto numProcessorBuses = (int32) buses.size() - 1;

    if (! fits)
    {
        for (auto& bus : buses)
        {
            bus.numChannels = 0;
            bus.silenceFlags = 0;
            setChannelPointers (bus, channels.data());
        }

        // Every bus points at the array's start, so no bus has a null channel list.
        return numProcessorBuses + 1;
    }

    int32 count = 0;

    // Stops at whichever comes first: the host's count, the processor's count or an ending bus; a
    // null list gives 0.
    while (hostBuses != nullptr && count < numHostBuses && count < numProcessorBuses && ! endsTheBuses<Sample> (hostBuses[count]))
        ++count;

    for (int32 index = 0; index < count; ++index)
    {
        const auto& hostBus = hostBuses[index];
        auto** hostChannels = getChannelPointers<Sample> (hostBus);
        // Each bus owns maximumChannelsPerBus pointers: with 2 channels per bus, bus 1 starts at
        // element 2.
        auto** busChannels = channels.data() + (size_t) index * (size_t) maximumChannelsPerBus;
        auto& bus = buses[(size_t) index];

        // A bus the wrapper uses has the processor's channels; it leaves any other alone.
        const auto usable = hostChannels != nullptr && hostBus.numChannels > 0 && hostBus.numChannels <= maximumChannelsPerBus;
        // A bus with more channels than prepared gets none, so it never writes past its stride.
        bus.numChannels = usable ? hostBus.numChannels : 0;
        bus.silenceFlags = hostBus.silenceFlags;

        for (int32 channel = 0; channel < bus.numChannels; ++channel)
            busChannels[channel] = hostChannels[channel] != nullptr ? hostChannels[channel] + start : nullptr;

        setChannelPointers (bus, busChannels);
    }

    return count;
}

template <typename Sample>
Vst::ProcessData& Vst3BlockSlicer::getSlice (const Vst::ProcessData& block, int start, bool inputsFit, bool outputsFit)
{
    slice = block;
    // A 2500-sample block prepared for 1024, at start 2048, gives 2500 - 2048 = 452.
    slice.numSamples = std::min (preparedLength, block.numSamples - start);
    slice.numInputs = inputs.cut<Sample> (block.inputs, block.numInputs, start, inputsFit, maximumChannelsPerBus);
    slice.inputs = inputs.buses.data();
    slice.numOutputs = outputs.cut<Sample> (block.outputs, block.numOutputs, start, outputsFit, maximumChannelsPerBus);
    slice.outputs = outputs.buses.data();
    return slice;
}

template <typename Sample>
void Vst3BlockSlicer::clearOutputs (const Vst::ProcessData& block)
{
    // Fills the whole block, up to the same ending bus that cut stops at.
    for (int32 index = 0; block.outputs != nullptr && index < block.numOutputs; ++index)
    {
        const auto& bus = block.outputs[index];

        if (endsTheBuses<Sample> (bus))
            break;

        for (int32 channel = 0; channel < bus.numChannels; ++channel)
            if (auto* samples = getChannelPointers<Sample> (bus)[channel])
                std::fill (samples, samples + block.numSamples, Sample());
    }
}

void Vst3BlockSlicer::advance (Vst::ProcessContext& context, int numSamples)
{
    using Context = Vst::ProcessContext;
    // True only when every flag asked for is set.
    const auto has = [&context] (uint32 flags) { return (context.state & flags) == flags; };

    context.projectTimeSamples = wrappingSum (context.projectTimeSamples, numSamples);

    if (has (Context::kContTimeValid))
        context.continousTimeSamples = wrappingSum (context.continousTimeSamples, numSamples);

    // The negated comparison also stops at a NaN rate.
    if (! (context.sampleRate > 0.0))
        return;

    const auto seconds = numSamples / context.sampleRate;

    if (has (Context::kSystemTimeValid))
    {
        const auto nanoseconds = std::round (seconds * 1.0e9);

        // 4.0e18 stays below the int64 limit, about 9.22e18, so the cast is defined; 1024 samples
        // at 48 kHz add 21333333 ns.
        if (nanoseconds < 4.0e18)
            context.systemTime = wrappingSum (context.systemTime, (int64) nanoseconds);
    }

    if (has (Context::kProjectTimeMusicValid | Context::kTempoValid))
    {
        // 1024 samples at 48 kHz and 120 bpm add 0.02133 s * 2 = 0.0427 quarter notes.
        context.projectTimeMusic += seconds * context.tempo / 60.0;

        // The last bar line moves by whole bars; comparisons with NaN leave it where it is.
        if (has (Context::kBarPositionValid | Context::kTimeSigValid)
            && context.timeSigNumerator > 0 && context.timeSigDenominator > 0)
        {
            // In quarter notes: 4/4 gives 4, 3/4 and 6/8 give 3.
            const auto barLength = 4.0 * context.timeSigNumerator / context.timeSigDenominator;
            const auto sinceBarLine = context.projectTimeMusic - context.barPositionMusic;

            // A 4/4 bar line at 8 with the position now at 17.5: 9.5 / 4 floors to 2, so the bar
            // line moves to 16.
            if (sinceBarLine >= barLength && std::isfinite (sinceBarLine))
                context.barPositionMusic += std::floor (sinceBarLine / barLength) * barLength;
        }
    }
}

// The templates are defined here, so each sample type the wrapper uses is instantiated explicitly.
template Vst::ProcessData& Vst3BlockSlicer::getSlice<float> (const Vst::ProcessData&, int, bool, bool);
template Vst::ProcessData& Vst3BlockSlicer::getSlice<double> (const Vst::ProcessData&, int, bool, bool);
template void Vst3BlockSlicer::clearOutputs<float> (const Vst::ProcessData&);
template void Vst3BlockSlicer::clearOutputs<double> (const Vst::ProcessData&);
