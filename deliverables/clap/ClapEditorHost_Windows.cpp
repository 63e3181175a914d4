#include "ClapEditorHost.h"

namespace torvanel_clap
{
const char* ClapEditorHost::getWindowApi()
{
    return CLAP_WINDOW_API_WIN32;
}

void* ClapEditorHost::getNativeParent (const clap_window& window)
{
    return window.win32;
}
} // namespace torvanel_clap
