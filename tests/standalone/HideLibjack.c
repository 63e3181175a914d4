/*  A dynamic-linker audit module that makes libjack unfindable for the program it is loaded
    into (LD_AUDIT), as on a machine without JACK installed: every search for a library whose
    name starts with "libjack.so" ends empty, so dlopen fails as it would there. */

#define _GNU_SOURCE
#include <link.h>
#include <stdint.h>
#include <string.h>

unsigned int la_version (unsigned int version)
{
    return version < LAV_CURRENT ? version : LAV_CURRENT;
}

char* la_objsearch (const char* name, uintptr_t* cookie, unsigned int flag)
{
    (void) cookie;
    (void) flag;

    const char* slash = strrchr (name, '/');
    const char* fileName = slash != NULL ? slash + 1 : name;
    return strncmp (fileName, "libjack.so", 10) == 0 ? NULL : (char*) name;
}
