#!/usr/bin/env bash
# Windows phase of the test run: the Release cross build with mingw-w64 in build-windows/
# and every test as a Windows program under Wine, in a fresh Wine prefix inside a private
# Xvfb display. Usage: scripts/test-windows.sh [extra ctest arguments]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORVANEL_WINDOWS_BUILD_DIR:-"$root/build-windows"}

# The tests handle non-ASCII file names, which Wine converts through the Unix locale: the
# phase sets its own UTF-8 locale (every Debian has C.UTF-8) instead of taking the caller's.
export LC_ALL=C.UTF-8

# Wine never runs the benchmarks; the libFuzzer target is off by default.
"$root/scripts/configure-windows.sh" "$build" -DTORVANEL_BUILD_TESTS=ON -DTORVANEL_BUILD_BENCHMARKS=OFF
export CCACHE_BASEDIR="$root"
cmake --build "$build" --parallel

# Wine starts the helper processes of the first program of a session, so the first boot
# must already see the display. A test process under Wine spends much of its time starting
# up and waiting on wineserver, so twice as many run as there are cores.
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" \
    "$root/tests/windows/wine-session.sh" \
    ctest --test-dir "$build" --output-on-failure --parallel "$(( $(nproc) * 2 ))" --timeout 600 "$@"
