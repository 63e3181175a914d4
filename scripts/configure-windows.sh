#!/usr/bin/env bash
# Installs what the Windows x64 cross build needs, builds the third-party libraries Debian
# does not ship for mingw-w64 (scripts/build-mingw-deps.sh) and configures a Release cross
# build. Usage: scripts/configure-windows.sh <build folder> [extra cmake arguments]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
shift

# posix thread model for std::thread; only Debian 12's wine package puts "wine" on the PATH;
# dpkg-dev unpacks the source packages.
"$root/scripts/install-dependencies.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
    wine wine64 dpkg-dev xvfb xauth zip

mkdir -p "$build"
prefix=$("$root/scripts/build-mingw-deps.sh" 2> "$build/mingw-deps.log") \
    || { cat "$build/mingw-deps.log" >&2; exit 1; }

# pkg-config's answers are cached with the prefix they came from.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "TORVANEL_MINGW_DEPS_PREFIX:[A-Z]*=$prefix" "$build/CMakeCache.txt"; then
    rm -f "$build/CMakeCache.txt"
fi

export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DTORVANEL_MINGW_DEPS_PREFIX="$prefix" "$@"
