#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking Torvanel needs.
# Idempotent: prints nothing and touches nothing when all packages are already there.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ make pkg-config ccache clang libclang-rt-14-dev
    # framework and plug-in ABIs
    juce-modules-source juce-tools dpf-source
    # the XML parser for saved state and preset files
    libexpat1-dev
    # codecs that Debian's JUCE links from the system instead of bundling
    libflac-dev libvorbis-dev libogg-dev
    # JUCE's Linux GUI and audio back ends
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
    libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libgl-dev
    # tests and benchmarks; qtractor brings a third-party plug-in scanner
    libgtest-dev libbenchmark-dev xvfb xauth qtractor
    # re-making the artwork (scripts/generate-artwork.py)
    python3-pil python3-numpy
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
