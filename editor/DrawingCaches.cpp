#include "DrawingCaches.h"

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

void setDrawingCachesEnabledForTesting (bool shouldBeEnabled) noexcept
{
    cachesEnabled.store (shouldBeEnabled, std::memory_order_relaxed);
}
} // namespace editor_internal
