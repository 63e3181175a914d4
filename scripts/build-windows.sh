#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables into dist/windows/: the VST3 bundle, the CLAP
# module and the standalone program, stripped, and a zip of the three.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORVANEL_WINDOWS_BUILD_DIR:-"$root/build-windows"}
dist="$root/dist/windows"

"$root/scripts/configure-windows.sh" "$build" -DTORVANEL_BUILD_BENCHMARKS=OFF
export CCACHE_BASEDIR="$root"
cmake --build "$build" --parallel --target Torvanel_VST3 Torvanel_CLAP Torvanel_Standalone

artefacts="$build/deliverables/Torvanel_artefacts/Release"
rm -rf "$dist"
mkdir -p "$dist"
cp -R "$artefacts/VST3/Torvanel.vst3" "$dist/"
cp "$artefacts/CLAP/Torvanel.clap" "$artefacts/Standalone/Torvanel.exe" "$dist/"
x86_64-w64-mingw32-strip --strip-unneeded "$dist/Torvanel.vst3/Contents/x86_64-win/Torvanel.vst3" \
    "$dist/Torvanel.clap" "$dist/Torvanel.exe"

(cd "$dist" && zip -q -r -X Torvanel-windows-x64.zip Torvanel.vst3 Torvanel.clap Torvanel.exe)

cat <<MESSAGE
Built in $dist:
  Torvanel.vst3  VST3 bundle: copy it to C:\\Program Files\\Common Files\\VST3
  Torvanel.clap  CLAP module: copy it to C:\\Program Files\\Common Files\\CLAP
  Torvanel.exe   standalone program
  Torvanel-windows-x64.zip  the three together
MESSAGE
