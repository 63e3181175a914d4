#pragma once

#include "audio_engine/TorvanelAudioProcessor.h"
#include "editor/MassDisplay.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace massdisplay_test
{
using editor_internal::MassDisplay;

/** A steady sine whose phase runs on from one call to the next. */
class Tone
{
public:
    Tone (double frequencyHz, double sampleRateHz, float amplitudeToUse)
        : frequency (frequencyHz), sampleRate (sampleRateHz), amplitude (amplitudeToUse) {}

    std::vector<float> next (int count)
    {
        std::vector<float> samples ((size_t) count);

        for (auto& sample : samples)
            sample = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) (position++) / sampleRate);

        return samples;
    }

private:
    double frequency, sampleRate;
    float amplitude;
    long long position = 0;
};

inline std::vector<float> plus (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];

    return a;
}

/** A processor at a chosen sample rate with a display draining its tap. The samples go
    straight into the tap, so a test decides exactly what the input and the output were. */
struct Rig
{
    explicit Rig (double sampleRate)
    {
        if (sampleRate > 0.0)
            processor->setRateAndBufferSizeDetails (sampleRate, 512);
    }

    void push (const std::vector<float>& input, const std::vector<float>& output)
    {
        juce::AudioBuffer<float> in (1, (int) input.size()), out (1, (int) output.size());
        std::memcpy (in.getWritePointer (0), input.data(), input.size() * sizeof (float));
        std::memcpy (out.getWritePointer (0), output.data(), output.size() * sizeof (float));
        processor->analysisTap.pushInput (in);
        processor->analysisTap.pushOutput (out);
    }

    /** Pushes the samples and runs one timer tick over them (at most 4096 per call). */
    void tick (const std::vector<float>& input, const std::vector<float>& output)
    {
        push (input, output);
        display->pullAndAnalyse();
    }

    void tick (const std::vector<float>& inputAndOutput) { tick (inputAndOutput, inputAndOutput); }

    std::unique_ptr<TorvanelAudioProcessor> processor = std::make_unique<TorvanelAudioProcessor>();
    std::unique_ptr<MassDisplay> display = std::make_unique<MassDisplay> (*processor);
};

inline std::vector<float> bandsOf (const float* bands)
{
    return { bands, bands + MassDisplay::numBands };
}

/** The alpha bytes of an image, row by row; empty for a null image. */
inline std::vector<juce::uint8> alphaBytes (const juce::Image& image)
{
    std::vector<juce::uint8> bytes;

    if (image.isNull())
        return bytes;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            bytes.push_back (pixels.getPixelColour (x, y).getAlpha());

    return bytes;
}

/** The raw stored words of an image, row by row, to compare whole images. */
inline std::vector<juce::uint32> rawPixels (const juce::Image& image)
{
    std::vector<juce::uint32> words;

    if (image.isNull())
        return words;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            words.push_back (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getNativeARGB());

    return words;
}
} // namespace massdisplay_test
