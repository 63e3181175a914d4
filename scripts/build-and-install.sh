#!/usr/bin/env bash
# Installs what is missing, builds the deliverables in Release and installs them for the
# current user: the VST3 module into ~/.vst3, the CLAP module into ~/.clap and the standalone
# program into ~/.local/bin.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TORVANEL_BUILD_DIR:-"$root/build"}

"$root/scripts/install-dependencies.sh"

export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel --target Torvanel_VST3 Torvanel_CLAP Torvanel_Standalone

artefacts="$build/deliverables/Torvanel_artefacts/Release"
vst3_folder="$HOME/.vst3"
clap_folder="$HOME/.clap"
bin_folder="$HOME/.local/bin"

mkdir -p "$vst3_folder" "$clap_folder" "$bin_folder"
rm -rf "$vst3_folder/Torvanel.vst3"
cp -R "$artefacts/VST3/Torvanel.vst3" "$vst3_folder/"
install -m 755 "$artefacts/CLAP/Torvanel.clap" "$clap_folder/Torvanel.clap"
install -m 755 "$artefacts/Standalone/Torvanel" "$bin_folder/Torvanel"

cat <<MESSAGE
Installed:
  VST3 plug-in       $vst3_folder/Torvanel.vst3
  CLAP plug-in       $clap_folder/Torvanel.clap
  Standalone program $bin_folder/Torvanel
Start the standalone program with: $bin_folder/Torvanel
MESSAGE
