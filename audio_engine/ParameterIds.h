#pragma once

#include <array>

/** The ten parameter identifiers in host order; they key the parameter tree, saved state
    and preset files, so they must never change. */
inline constexpr std::array<const char*, 10> parameterIds {
    "sub", "body", "bite", "movement", "monoLows", "follow", "drive", "killTrench", "mix", "output"
};
