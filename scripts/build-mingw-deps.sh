#!/usr/bin/env bash
# Builds the static Windows x64 libraries that Debian does not ship for mingw-w64 (libpng,
# libjpeg-turbo, expat, GoogleTest) from Debian's own sources into a prefix outside the
# repository, and prints that prefix. Does nothing but print it when the prefix is current:
# its name is keyed by the package versions and this script's content.
# Source packages come through a private deb-src list; the machine's apt set-up is untouched.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/torvanel-mingw-deps
toolchain="$root/cmake/x86_64-w64-mingw32.cmake"

# Source packages, each with a binary package of it whose version in the machine's
# package lists keys the prefix.
sources=(libpng1.6:libpng-dev libjpeg-turbo:libjpeg62-turbo-dev expat:libexpat1-dev googletest:googletest)

versions=""
for entry in "${sources[@]}"; do
    versions+="${entry%%:*}=$(apt-cache policy "${entry#*:}" | awk '/Candidate:/ { print $2 }') "
done
key=$( (echo "$versions"; cat "${BASH_SOURCE[0]}" "$toolchain") | sha256sum | cut -c1-16)
prefix="$cache/$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/sourceparts" "$work/src"

# The deb-src list names the machine's own Debian release; its point releases carry the
# security fixes of these libraries.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat > "$work/apt/sources.list" <<LIST
deb-src http://deb.debian.org/debian $codename main
deb-src http://deb.debian.org/debian $codename-updates main
LIST
apt_options=(-o "Dir::Etc::sourcelist=$work/apt/sources.list"
             -o "Dir::Etc::sourceparts=$work/apt/sourceparts"
             -o "Dir::State::Lists=$work/apt/lists"
             -o "Dir::Cache::archives=$work/apt"
             -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update -qq >&2

cmake_build() {
    local source=$1; shift
    cmake -S "$source" -B "$source/build-mingw" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DTORVANEL_MINGW_DEPS_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >&2
    cmake --build "$source/build-mingw" --parallel "$(nproc)" >&2
    cmake --install "$source/build-mingw" >&2
}

cd "$work/src"
for entry in "${sources[@]}"; do
    apt-get "${apt_options[@]}" source -qq "${entry%%:*}" >&2
done

zlib=(-DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)

cmake_build "$(ls -d libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF "${zlib[@]}"
# Without SIMD: no assembler needed, and the product decodes no JPEG images at run time.
jpeg=$(ls -d libjpeg-turbo-*/)
cmake_build "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# Debian's package installs the internal header too, and JUCE's JPEG code includes it.
install -m 644 "$jpeg/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own and expects "boolean" there; the
# Windows jconfig.h leaves it out when <windows.h> came first. Same type either way.
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$prefix/include/jconfig.h"
# Debian's security patches test "XML_DTD == 1", which only its autotools build defines so.
expat=$(ls -d expat-*/)expat
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$expat/expat_config.h.cmake"
cmake_build "$expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
cmake_build "$(ls -d googletest-*/)" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF

rm -rf "$work"
touch "$prefix/.complete"
# Older prefixes are of no further use.
find "$cache" -mindepth 1 -maxdepth 1 ! -name "$key" -exec rm -rf {} +
echo "$prefix"
