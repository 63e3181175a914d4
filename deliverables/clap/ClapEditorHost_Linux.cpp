#include "ClapEditorHost.h"

namespace torvanel_clap
{
const char* ClapEditorHost::getWindowApi()
{
    return CLAP_WINDOW_API_X11;
}

void* ClapEditorHost::getNativeParent (const clap_window& window)
{
    return reinterpret_cast<void*> (window.x11);
}
} // namespace torvanel_clap
