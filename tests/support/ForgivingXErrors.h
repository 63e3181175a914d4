#pragma once

/** JUCE leaves X errors to Xlib's default handler, which ends the process, unless it runs as
    a standalone application. Test programs are not one, and under Xvfb (no window manager)
    some window-manager atoms do not exist, so harmless requests fail. Like JUCE's own
    handler, this one ignores them. Nothing to do where there is no X11. */
void ignoreXErrors();
