// Renders the editor with a bass line playing, for the README and for checking the look by eye.
// Usage: TorvanelEditorScreenshot <output folder>; writes editor-<width>x<height>.png per size.

#include "audio_engine/TorvanelAudioProcessor.h"
#include "support/ForgivingXErrors.h"
#include "support/MessageLoop.h"
#include "support/PrivateUserFolders.h"

#include <cmath>

namespace
{
/** A plucked bass line around 55 Hz, so the meters and the energy display have something to show. */
void playBassLine (TorvanelAudioProcessor& processor, juce::AudioBuffer<float>& buffer, double& phase, int& sampleIndex)
{
    constexpr double sampleRate = 48000.0;
    const double notes[] = { 55.0, 55.0, 73.42, 65.41 };
    juce::MidiBuffer midi;

    for (int i = 0; i < buffer.getNumSamples(); ++i, ++sampleIndex)
    {
        // 24000 samples, half a second per note; at sampleIndex 30000 the note is index 1, 55 Hz,
        // and the four notes repeat every two seconds.
        const auto noteLength = (int) (sampleRate * 0.5);
        const auto frequency = notes[(sampleIndex / noteLength) % 4];
        // The decay restarts with each note: by a note's end it has fallen to exp (-1.5), about
        // 0.22.
        const auto envelope = std::exp (-3.0 * (double) (sampleIndex % noteLength) / sampleRate);
        // The phase carries on across notes and blocks through the caller's variable, so note
        // changes cause no jump in the waveform.
        phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
        // The peak stays below 0.5 × 1.3 = 0.65.
        const auto sample = (float) (0.5 * envelope * (std::sin (phase) + 0.3 * std::sin (2.0 * phase)));

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.setSample (channel, i, sample);
    }

    // The buffer is overwritten by the next call, so what processBlock leaves in it does not
    // matter.
    processor.processBlock (buffer, midi);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    PrivateUserFolders userFolders;
    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();

    const juce::File outputFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    outputFolder.createDirectory();

    TorvanelAudioProcessor processor;
    // The same block size as the buffer made below, so every processBlock call stays within what
    // was prepared.
    processor.setRateAndBufferSizeDetails (48000.0, 1600);
    processor.prepareToPlay (48000.0, 1600);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->addToDesktop (0);
    editor->setVisible (true);

    juce::AudioBuffer<float> buffer (2, 1600);
    double phase = 0.0;
    int sampleIndex = 0;
    int exitCode = 0;

    // Audio, phase and sampleIndex continue from one size to the next rather than restarting.
    for (const auto& [width, height] : { std::pair { 1280, 720 }, std::pair { 960, 540 }, std::pair { 1920, 1080 } })
    {
        editor->setSize (width, height);

        // About two seconds of audio, one editor tick per block.
        for (int block = 0; block < 60; ++block)
        {
            // 60 blocks of 1600 samples at 48 kHz make 96000 samples, two seconds.
            playBassLine (processor, buffer, phase, sampleIndex);
            runMessageLoopFor (34);
        }

        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto file = outputFolder.getChildFile ("editor-" + juce::String (width) + "x" + juce::String (height) + ".png");
        // FileOutputStream writes on at the end of an existing file, so an old image is removed
        // first.
        file.deleteFile();

        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        // A failed write is reported and sets the exit code, but the other sizes are still
        // rendered.
        if (! stream.openedOk() || ! png.writeImageToStream (snapshot, stream))
        {
            std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
            exitCode = 1;
        }
    }

    // The processor is told before the editor is destroyed, so it drops its pointer to it.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return exitCode;
}
