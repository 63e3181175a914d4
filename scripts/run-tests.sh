#!/usr/bin/env bash
# The README's test command: installs what is missing, then builds and tests every
# configuration in turn. Extra arguments go to every ctest run (for example -R Engine).
# TORVANEL_SKIP_WINDOWS=1 and TORVANEL_SKIP_SANITIZERS=1 shorten local runs; CI runs all.
set -euo pipefail

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

"$scripts/install-dependencies.sh"

"$scripts/test-linux.sh" "$@"

if [ "${TORVANEL_SKIP_WINDOWS:-0}" != 1 ]; then
    "$scripts/test-windows.sh" "$@"
fi

if [ "${TORVANEL_SKIP_SANITIZERS:-0}" != 1 ]; then
    "$scripts/test-sanitizers.sh" "$@"
fi
