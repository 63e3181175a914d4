/*
 * Keeps the switch in one relaxed atomic flag. Changing it also re-syncs every corner backdrop,
 * because their opacity depends on it.
 */
#include "DrawingCaches.h"

#include "CornerBackdrop.h"

#include <atomic>

namespace editor_internal
{
namespace
{
std::atomic<bool> cachesEnabled { true };
}

bool areDrawingCachesEnabled() noexcept
{
    return cachesEnabled.load (std::memory_order_relaxed);
}

void setDrawingCachesEnabledForTesting (bool shouldBeEnabled)
{
    cachesEnabled.store (shouldBeEnabled, std::memory_order_relaxed);
    CornerBackdrop::followDrawingCachesSwitch();
}
} // namespace editor_internal
