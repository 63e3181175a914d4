#pragma once

namespace editor_internal
{
/** Whether the editor's parts draw from the pictures they keep between paints. Always on
    in the product; tests turn it off to compare a cached picture with a direct drawing. */
bool areDrawingCachesEnabled() noexcept;
void setDrawingCachesEnabledForTesting (bool shouldBeEnabled);
} // namespace editor_internal
