/*
 * Embeds the processor's editor in a host window for clap.gui: create makes the editor and starts
 * listening to it, setParent attaches it to the host's native window, and destroy detaches and
 * deletes it. Sizes cross the boundary in physical pixels, are divided by the peer's scale factor,
 * clamped by constrainLogical against the editor's constrainer and multiplied back. Creating,
 * destroying, sizing, parenting, showing and hiding run inside callWithMessageThreadAccess. The
 * settingSizeFromHost flag keeps a resize that the host requested from being sent back to it as a
 * request_resize.
 */
#include "ClapEditorHost.h"

#include "MessageThreadAccess.h"

#include <cmath>
#include <cstring>

namespace torvanel_clap
{
namespace
{
// The smallest whole-number pair for the editor's aspect ratio (16:9 rather than 1280:720).
void toWholeRatio (double ratio, uint32_t& width, uint32_t& height)
{
    // Tries denominators 1 to 100 and takes the first whose rounded numerator reproduces the ratio
    // within 1e-6; for 16/9 = 1.777..., denominator 1 gives 2 (too far off), and denominator 9
    // gives 16, so the result is 16:9.
    for (uint32_t denominator = 1; denominator <= 100; ++denominator)
    {
        const auto numerator = std::round (ratio * denominator);

        if (numerator >= 1.0 && std::abs (numerator / denominator - ratio) < 1.0e-6)
        {
            width = (uint32_t) numerator;
            height = denominator;
            return;
        }
    }

    // No small pair fits, so the ratio is kept to thousandths, e.g. 3.14159 becomes 3142:1000.
    width = (uint32_t) std::round (ratio * 1000.0);
    height = 1000;
}
} // namespace

ClapEditorHost::ClapEditorHost (juce::AudioProcessor& processorIn, const clap_host* hostIn)
    : processor (processorIn), host (hostIn)
{
    // The host's gui extension is fetched once; when the host offers none, hostGui stays null and
    // the editor's own resizes are never sent as requests.
    if (host != nullptr && host->get_extension != nullptr)
        hostGui = static_cast<const clap_host_gui*> (host->get_extension (host, CLAP_EXT_GUI));
}

ClapEditorHost::~ClapEditorHost()
{
    destroy();
}

bool ClapEditorHost::isApiSupported (const char* api, bool isFloating)
{
    // Only the platform's own window API is accepted, and only embedded; a floating window is
    // always refused.
    return api != nullptr && std::strcmp (api, getWindowApi()) == 0 && ! isFloating;
}

bool ClapEditorHost::create()
{
    // A second create without a destroy fails and leaves the existing editor in place.
    if (editor != nullptr)
        return false;

    callWithMessageThreadAccess ([this]
    {
        editor.reset (processor.createEditorIfNeeded());

        if (editor != nullptr)
            editor->addComponentListener (this);
    });

    // False when the processor supplies no editor; the listener is attached only to an editor that
    // exists.
    return editor != nullptr;
}

void ClapEditorHost::destroy()
{
    if (editor == nullptr)
        return;

    callWithMessageThreadAccess ([this]
    {
        // The listener is removed first, so hiding and removing the editor cannot reach
        // componentMovedOrResized.
        editor->removeComponentListener (this);
        editor->setVisible (false);
        editor->removeFromDesktop();
        editor.reset(); // tells the processor through editorBeingDeleted
    });
}

double ClapEditorHost::getScale() const
{
    // Without a peer, i.e. before the editor is on the desktop, sizes are treated as unscaled.
    if (editor != nullptr)
        if (auto* peer = editor->getPeer())
            return peer->getPlatformScaleFactor();

    return 1.0;
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height)
{
    if (editor == nullptr)
        return false;

    callWithMessageThreadAccess ([&]
    {
        const auto scale = getScale();
        // Logical to physical, e.g. an 800x450 editor at scale 1.5 reports 1200x675.
        width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
        height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    });

    return true;
}

bool ClapEditorHost::canResize()
{
    return editor != nullptr && editor->isResizable();
}

bool ClapEditorHost::getResizeHints (clap_gui_resize_hints& hints)
{
    if (! canResize())
        return false;

    // Defaults: both axes free, no fixed shape, and a 1:1 placeholder ratio that is replaced below
    // only when the constrainer has a fixed ratio.
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    hints.preserve_aspect_ratio = false;
    hints.aspect_ratio_width = 1;
    hints.aspect_ratio_height = 1;

    if (auto* constrainer = editor->getConstrainer())
    {
        // A ratio of zero or less means the constrainer fixes no shape.
        if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
        {
            hints.preserve_aspect_ratio = true;
            toWholeRatio (ratio, hints.aspect_ratio_width, hints.aspect_ratio_height);
        }
    }

    return true;
}

juce::Rectangle<int> ClapEditorHost::constrainLogical (int width, int height) const
{
    // Callers check that editor is not null before calling this.
    auto* constrainer = editor->getConstrainer();

    // A fixed-size editor ignores the requested size and answers with its current size.
    if (! editor->isResizable() || constrainer == nullptr)
        return editor->getLocalBounds();

    const auto minW = (double) constrainer->getMinimumWidth();
    const auto maxW = (double) constrainer->getMaximumWidth();
    const auto minH = (double) constrainer->getMinimumHeight();
    const auto maxH = (double) constrainer->getMaximumHeight();

    // Each side is first clamped to its own limits, before the shape is considered.
    auto w = juce::jlimit (minW, maxW, (double) width);
    auto h = juce::jlimit (minH, maxH, (double) height);

    // Keep the shape by shrinking whichever side is too long for it, so the result fits
    // inside what the host offered whenever the limits allow.
    if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
    {
        // With a 16:9 ratio and wide limits, a request of 1000x1000 has w/h = 1, below the ratio,
        // so h becomes 1000 / 1.777... = 562.5 and the result rounds to about 1000x563.
        if (w / h > ratio)
            w = h * ratio;
        else
            h = w / ratio;

        // Shrinking may have pushed a side under its minimum; this grows to the smallest width
        // whose height also meets the minimum.
        if (w < minW || h < minH)
        {
            w = juce::jmax (minW, minH * ratio);
            h = w / ratio;
        }

        // The maximum is applied last, so when the minimum and maximum limits cannot both hold,
        // the maximum wins.
        if (w > maxW || h > maxH)
        {
            w = juce::jmin (maxW, maxH * ratio);
            h = w / ratio;
        }
    }

    return { juce::roundToInt (w), juce::roundToInt (h) };
}

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height)
{
    if (editor == nullptr || ! editor->isResizable())
        return false;

    callWithMessageThreadAccess ([&]
    {
        const auto scale = getScale();
        // The host's physical size goes to logical pixels and back, so the answer is what setSize
        // would produce: with a 16:9 constrainer at scale 2, 1000x1000 becomes 500x500, then
        // 500x281, and the host gets 1000x562.
        const auto logical = constrainLogical (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
        width = (uint32_t) juce::roundToInt (logical.getWidth() * scale);
        height = (uint32_t) juce::roundToInt (logical.getHeight() * scale);
    });

    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;

    auto accepted = false;

    callWithMessageThreadAccess ([&]
    {
        const auto scale = getScale();
        const auto logical = constrainLogical (juce::roundToInt (width / scale), juce::roundToInt (height / scale));

        // Raised only while setSize runs, so the resulting componentMovedOrResized call does not
        // send the host's own size back to it as a request; the previous value returns when the
        // scope ends.
        const juce::ScopedValueSetter<bool> fromHost (settingSizeFromHost, true);
        editor->setSize (logical.getWidth(), logical.getHeight());

        // True only when the editor's size, scaled back, equals the host's request exactly; if
        // constraints or rounding changed it, the editor keeps the new size and the call returns
        // false.
        accepted = (uint32_t) juce::roundToInt (editor->getWidth() * scale) == width
                && (uint32_t) juce::roundToInt (editor->getHeight() * scale) == height;
    });

    return accepted;
}

bool ClapEditorHost::setParent (const clap_window& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, getWindowApi()) != 0)
        return false;

    auto attached = false;

    callWithMessageThreadAccess ([&]
    {
        // getNativeParent returns null for a handle that names no window; then the editor stays
        // off the desktop and the call fails.
        if (auto* parent = getNativeParent (window))
        {
            editor->setVisible (true);
            editor->addToDesktop (0, parent);
            // Success is judged by whether the editor actually went on the desktop.
            attached = editor->isOnDesktop();
        }
    });

    return attached;
}

bool ClapEditorHost::show()
{
    if (editor == nullptr)
        return false;

    callWithMessageThreadAccess ([this] { editor->setVisible (true); });
    return true;
}

bool ClapEditorHost::hide()
{
    if (editor == nullptr)
        return false;

    callWithMessageThreadAccess ([this] { editor->setVisible (false); });
    return true;
}

void ClapEditorHost::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Only size changes are forwarded, none made by setSize, and only when the host offers
    // request_resize.
    if (! wasResized || settingSizeFromHost || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    const auto scale = getScale();
    // The host receives physical pixels, the editor's logical size times the current scale.
    hostGui->request_resize (host,
                             (uint32_t) juce::roundToInt (component.getWidth() * scale),
                             (uint32_t) juce::roundToInt (component.getHeight() * scale));
}
} // namespace torvanel_clap
