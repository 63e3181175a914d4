#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace torvanel_clap
{
/** The processor's editor embedded in a host's window (X11 on Linux, Win32 on Windows) through clap.gui.

    Sizes cross the CLAP boundary in physical pixels; the editor works in JUCE's logical
    pixels and keeps its own limits and 16:9 shape through its constrainer. A resize that the
    editor makes itself (its corner) is passed on to the host as a resize request.
*/
class ClapEditorHost final : private juce::ComponentListener
{
public:
    ClapEditorHost (juce::AudioProcessor& processor, const clap_host* host);
    ~ClapEditorHost() override;

    /** The platform's window API: X11 on Linux, Win32 on Windows. */
    static const char* getWindowApi();
    static bool isApiSupported (const char* api, bool isFloating);

    bool create();
    void destroy();
    bool getSize (uint32_t& width, uint32_t& height);
    bool canResize();
    bool getResizeHints (clap_gui_resize_hints& hints);
    bool adjustSize (uint32_t& width, uint32_t& height);
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window& window);
    bool show();
    bool hide();

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    /** The host's window, or nullptr when the handle names no window. Needs the message
        thread's access. */
    static void* getNativeParent (const clap_window& window);

    double getScale() const;
    juce::Rectangle<int> constrainLogical (int width, int height) const;

    juce::AudioProcessor& processor;
    const clap_host* host;
    const clap_host_gui* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingSizeFromHost = false;

    JUCE_DECLARE_NON_COPYABLE (ClapEditorHost)
};
} // namespace torvanel_clap
