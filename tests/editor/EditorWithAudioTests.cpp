// Audio on a thread of its own while the editor is on screen, as in every host: the meters,
// the display's analysis tap and the parameters are shared between the two threads. The
// thread-sanitizer run relies on this test to see those accesses.

#include "EditorTestSupport.h"

#include "support/PixelProbe.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (EditorWithAudio, MetersFollowTheAudioThreadWhileTheEditorRepaints)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    auto processor = std::make_unique<TorvanelAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<TorvanelAudioProcessorEditor> editor (
        dynamic_cast<TorvanelAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoopFor (50);

    auto& inputMeter = EditorAccess::inputMeter (*editor);
    const auto silentMeter = pixel_probe::render (inputMeter);

    std::atomic<bool> keepProcessing { true };
    std::atomic<int> blocksProcessed { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; keepProcessing.load(); ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, 0.5f * std::sin (0.0131f * (float) (block * blockSize + i)));

            processor->processBlock (buffer, midi);
            ++blocksProcessed;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // The editor's timer repaints the meters and the display; the knob moves reach the
    // audio thread through the parameters. A few rounds suffice: the thread sanitizer sees
    // an unordered access whenever it happens, and instrumented painting is slow.
    auto& mixKnob = EditorAccess::mixKnob (*editor);

    for (int step = 0; step < 6; ++step)
    {
        mixKnob.setValue (step % 2 == 0 ? 0.4 : 0.9, juce::sendNotificationSync);
        runMessageLoopFor (30);

        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    const auto meterWithAudio = pixel_probe::render (inputMeter);
    keepProcessing = false;
    audioThread.join();

    EXPECT_GT (blocksProcessed.load(), 0);
    EXPECT_FALSE (sameImage (meterWithAudio, silentMeter)) << "the input meter never lit";
    EXPECT_TRUE (editor->isShowing());

    processor->editorBeingDeleted (editor.get());
}
