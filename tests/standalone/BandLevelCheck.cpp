// Judges what the standalone program played back through JACK by what a listener hears: the
// levels of the added sub octave and harmonics. The same signal is rendered through the
// processor directly, in blocks of the JACK period; each channel's level in each band of
// the recording must be within 0.5 dB of the direct render's. The program's sub oscillator
// runs on through the silence before the signal, so its phase depends on how long that
// silence was: the direct render is preceded by as many silent blocks as make its start
// match the recording's.
// Usage: TorvanelBandLevelCheck <recording: raw interleaved float32, stereo>

#include "JackSessionSignal.h"
#include "support/PrivateUserFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double toleranceDb = 0.5;
constexpr int fftOrder = 18; // 2^18 frames hold the signal and its tail

static_assert ((1 << fftOrder) >= jacksession::numRecordedFrames);

struct Band
{
    const char* name;
    double lowHz, highHz;
};

// The test signal's own partials lie between 41 and 221 Hz: the bands below and above them
// carry mostly what the processor adds (the input column of the report shows how little).
constexpr Band bands[] {
    { "sub octave", 20.0, 39.0 },
    { "fundamentals", 39.0, 230.0 },
    { "harmonics", 230.0, 460.0 },
    { "upper harmonics", 460.0, 1840.0 },
};

using Samples = std::vector<float>;

/** The signal through the processor itself, in blocks of the JACK period, after the given
    number of silent blocks; the first numFrames frames of it. */
Samples renderDirectly (juce::AudioProcessor& processor, const Samples& input, int leadInBlocks, int numFrames)
{
    processor.prepareToPlay (jacksession::sampleRate, jacksession::blockSize);

    juce::AudioBuffer<float> buffer (jacksession::numChannels, jacksession::blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < leadInBlocks; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    Samples output ((size_t) (numFrames * jacksession::numChannels));

    for (int start = 0; start < numFrames; start += jacksession::blockSize)
    {
        const auto length = std::min (jacksession::blockSize, numFrames - start);
        buffer.setSize (jacksession::numChannels, length, false, false, true);

        for (int channel = 0; channel < jacksession::numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                buffer.setSample (channel, i, input[(size_t) ((start + i) * jacksession::numChannels + channel)]);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < jacksession::numChannels; ++channel)
            for (int i = 0; i < length; ++i)
                output[(size_t) ((start + i) * jacksession::numChannels + channel)] = buffer.getSample (channel, i);
    }

    processor.releaseResources();
    return output;
}

float getLargestDifference (const Samples& a, const Samples& b)
{
    float largest = 0.0f;

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));

    return largest;
}

/** The number of silent blocks the program had processed before the signal arrived: the one
    whose direct render starts most like the recording. */
int findLeadInBlocks (juce::AudioProcessor& processor, const Samples& input, const Samples& recording)
{
    constexpr int maxLeadInBlocks = 4 * jacksession::sampleRate / jacksession::blockSize;
    constexpr int comparedFrames = 8 * jacksession::blockSize;

    auto best = 0;
    auto smallestDifference = std::numeric_limits<float>::max();

    for (int leadIn = 0; leadIn <= maxLeadInBlocks && smallestDifference > 0.0f; ++leadIn)
    {
        const auto difference = getLargestDifference (renderDirectly (processor, input, leadIn, comparedFrames), recording);

        if (difference < smallestDifference)
        {
            smallestDifference = difference;
            best = leadIn;
        }
    }

    return best;
}

/** The RMS level in dB, over the signal's length, of each band of one channel. */
std::vector<double> measureBandLevels (const Samples& samples, int channel)
{
    const juce::dsp::FFT fft (fftOrder);
    const auto size = fft.getSize();
    std::vector<float> data ((size_t) size * 2, 0.0f);

    for (int frame = 0; frame < jacksession::numRecordedFrames; ++frame)
    {
        const auto value = samples[(size_t) (frame * jacksession::numChannels + channel)];
        data[(size_t) frame] = std::isfinite (value) ? value : 0.0f;
    }

    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    std::vector<double> levels;

    for (const auto& band : bands)
    {
        // Parseval: a positive-frequency bin and its mirror hold 2 |X|^2 / N of the energy.
        double energy = 0.0;

        for (int bin = 1; bin < size / 2; ++bin)
        {
            const auto frequency = bin * (double) jacksession::sampleRate / size;

            if (frequency >= band.lowHz && frequency < band.highHz)
                energy += 2.0 * (double) data[(size_t) bin] * data[(size_t) bin] / size;
        }

        levels.push_back (10.0 * std::log10 (std::max (energy / jacksession::numSignalFrames, 1.0e-20)));
    }

    return levels;
}

bool readRecording (const char* path, Samples& recording)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data) || data.getSize() != recording.size() * sizeof (float))
    {
        std::cerr << "expected " << recording.size() * sizeof (float) << " bytes in " << path << "\n";
        return false;
    }

    data.copyTo (recording.data(), 0, data.getSize());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    PrivateUserFolders userFolders;

    if (argc != 2)
    {
        std::cerr << "usage: TorvanelBandLevelCheck <recording>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const auto input = jacksession::makeSignal();
    Samples recording (input.size());

    if (! readRecording (argv[1], recording))
        return 1;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setRateAndBufferSizeDetails (jacksession::sampleRate, jacksession::blockSize);

    const auto leadInBlocks = findLeadInBlocks (*processor, input, recording);
    const auto direct = renderDirectly (*processor, input, leadInBlocks, jacksession::numRecordedFrames);

    std::cout << "the program had processed " << leadInBlocks << " blocks of silence before the signal; "
              << "largest sample difference from the direct render after as many: "
              << getLargestDifference (direct, recording) << "\n"
              << "band RMS levels in dB        input  recording     direct  difference\n";

    auto allWithinTolerance = true;

    for (int channel = 0; channel < jacksession::numChannels; ++channel)
    {
        const auto inputLevels = measureBandLevels (input, channel);
        const auto recordedLevels = measureBandLevels (recording, channel);
        const auto directLevels = measureBandLevels (direct, channel);

        for (size_t band = 0; band < std::size (bands); ++band)
        {
            const auto difference = recordedLevels[band] - directLevels[band];
            const auto withinTolerance = std::abs (difference) <= toleranceDb;
            allWithinTolerance = allWithinTolerance && withinTolerance;

            std::printf ("%-5s %-16s %10.2f %10.2f %10.2f %+11.2f%s\n",
                         channel == 0 ? "left" : "right", bands[band].name, inputLevels[band],
                         recordedLevels[band], directLevels[band], difference,
                         withinTolerance ? "" : "  <- more than 0.5 dB apart");
        }
    }

    return allWithinTolerance ? 0 : 1;
}
