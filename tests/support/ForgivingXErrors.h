#pragma once

#include <dlfcn.h>

/** JUCE leaves X errors to Xlib's default handler, which ends the process, unless it runs as
    a standalone application. Test programs are not one, and under Xvfb (no window manager)
    some window-manager atoms do not exist, so harmless requests fail. Like JUCE's own
    handler, this one ignores them. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
