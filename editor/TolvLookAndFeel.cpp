#include "TolvLookAndFeel.h"

namespace editor_internal
{
TolvLookAndFeel::TolvLookAndFeel() = default;
} // namespace editor_internal
