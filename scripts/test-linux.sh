#!/usr/bin/env bash
# Linux phase of the test run: Release build in build/ and every test under a private Xvfb
# display. Usage: scripts/test-linux.sh [extra ctest arguments]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORVANEL_BUILD_DIR:-"$root/build"}

# Lets ccache share results between build folders of the same checkout.
export CCACHE_BASEDIR="$root"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTORVANEL_BUILD_TESTS=ON -DTORVANEL_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel

# xvfb-run starts its own X server on a free display and stops it afterwards.
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
