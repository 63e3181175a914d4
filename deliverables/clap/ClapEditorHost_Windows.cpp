/*
 * Supplies the Win32 window API name and accepts a parent handle only when IsWindow confirms it.
 */
#include "ClapEditorHost.h"

#include <windows.h>

namespace torvanel_clap
{
const char* ClapEditorHost::getWindowApi()
{
    return CLAP_WINDOW_API_WIN32;
}

void* ClapEditorHost::getNativeParent (const clap_window& window)
{
    return ::IsWindow (static_cast<HWND> (window.win32)) ? window.win32 : nullptr;
}
} // namespace torvanel_clap
