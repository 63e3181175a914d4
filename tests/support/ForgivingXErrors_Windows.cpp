/*
 * Does nothing, since there is no X11 error handler to replace.
 */
#include "ForgivingXErrors.h"

void ignoreXErrors() {}
