/*
 * Installs, through libX11 opened at run time, an X error handler that returns 0 for every error;
 * without the library or symbol nothing happens.
 */
#include "ForgivingXErrors.h"

#include <dlfcn.h>

void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}
