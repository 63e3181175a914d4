// The message thread's share of one core while a bass line plays in real time (48 kHz, blocks
// of 512 on a thread of their own) and the editor is open in a top-level window, at the
// three sizes, with the editor closed as the baseline; then at 1280 x 720 with user presets
// in the (private) presets folder. Needs an X display at least 1920 x 1080; see the README.
// Usage: TorvanelEditorCpuShare [seconds per figure]

#include "audio_engine/TorvanelAudioProcessor.h"
#include "support/BassTestSignal.h"
#include "support/ForgivingXErrors.h"
#include "support/MessageLoop.h"
#include "support/PrivateUserFolders.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Calls processBlock at the pace a sound card would, looping a few seconds of bass. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (TorvanelAudioProcessor& p)
        : processor (p), signal (makeBassTestSignal (4 * (int) sampleRate, 2, sampleRate))
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~RealTimeAudio()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto numFrames = (int) signal.size() / 2;
        const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * blockSize / sampleRate));
        auto due = std::chrono::steady_clock::now();
        int frame = 0;

        while (running)
        {
            for (int i = 0; i < blockSize; ++i, frame = (frame + 1) % numFrames)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, signal[(size_t) (frame * 2 + channel)]);

            processor.processBlock (buffer, midi);
            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    TorvanelAudioProcessor& processor;
    std::vector<float> signal;
    std::atomic<bool> running { true };
    std::thread thread;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Runs the message loop as a host's would, asleep until something arrives. */
void dispatchMessagesFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * seconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Message-thread CPU time over wall time, in percent of one core. */
double measureShare (double seconds)
{
    dispatchMessagesFor (1.0); // settle: first paints, decodes, resizes

    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto cpuStart = threadCpuSeconds();
    dispatchMessagesFor (seconds);
    const auto cpu = threadCpuSeconds() - cpuStart;
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;

    return 100.0 * cpu / wall;
}

/** Banks of a hundred presets each, as a large collection is usually sorted. */
void writeUserPresets (int count)
{
    const auto folder = PresetLibrary::getPresetsFolder();

    for (int i = 0; i < count; ++i)
    {
        const auto bank = folder.getChildFile ("Bank " + juce::String (i / 100).paddedLeft ('0', 2));
        bank.createDirectory();
        bank.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".xml").replaceWithText ("<Torvanel/>");
    }
}

/** A bank with a link inside it that leads back up to the presets folder. */
void writeSymbolicLinkLoop()
{
    writeUserPresets (1);
    const auto bank = PresetLibrary::getPresetsFolder().getChildFile ("Bank 00");
    std::filesystem::create_directory_symlink ("..", bank.getChildFile ("loop").getFullPathName().toStdString());
}

struct PresetFolderCase
{
    const char* name;
    std::function<void()> fill;
};
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? juce::jmax (1.0, std::atof (argv[1])) : 8.0;

    PrivateUserFolders userFolders;
    juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrors();

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (screen == nullptr || screen->totalArea.getWidth() < 1920 || screen->totalArea.getHeight() < 1080)
    {
        std::fprintf (stderr, "needs an X display of at least 1920 x 1080 (xvfb-run -s \"-screen 0 1920x1080x24\")\n");
        return 2;
    }

    TorvanelAudioProcessor processor;
    RealTimeAudio audio (processor);

    std::printf ("Message thread, share of one core (%.0f s each), audio running:\n", seconds);

    const auto closed = measureShare (seconds);
    std::printf ("  editor closed  %6.1f %%\n", closed);
    std::fflush (stdout);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->addToDesktop (0);
    editor->setVisible (true);

    for (const auto& [width, height] : { std::pair { 960, 540 }, std::pair { 1280, 720 }, std::pair { 1920, 1080 } })
    {
        editor->setSize (width, height);
        const auto open = measureShare (seconds);
        std::printf ("  %4d x %-4d    %6.1f %%   editor's own: %5.1f %%\n", width, height, open, open - closed);
        std::fflush (stdout);
    }

    editor->setSize (1280, 720);
    std::printf ("At 1280 x 720, presets folder:\n");

    const PresetFolderCase presetFolderCases[] {
        { "empty", [] {} },
        { "500 presets", [] { writeUserPresets (500); } },
        { "5,000 presets", [] { writeUserPresets (5000); } },
        { "symbolic link loop", [] { writeSymbolicLinkLoop(); } },
    };

    for (const auto& folderCase : presetFolderCases)
    {
        PresetLibrary::getPresetsFolder().deleteRecursively();
        PresetLibrary::getPresetsFolder().createDirectory();
        folderCase.fill();

        // The label's number is looked up in the whole list: the last preset is the dearest.
        const auto names = PresetLibrary::getPresetNames();
        processor.presetLibrary.setCurrentPresetName (names[names.size() - 1]);

        // Folders changed within the last two seconds are read on every tick, as their
        // stamps cannot yet tell a further change; the figure is the lasting cost.
        dispatchMessagesFor (3.0);

        const auto open = measureShare (seconds);
        std::printf ("  %-20s %6.1f %%   editor's own: %5.1f %%\n", folderCase.name, open, open - closed);
        std::fflush (stdout);
    }

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return 0;
}
