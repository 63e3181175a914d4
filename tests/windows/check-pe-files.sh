#!/usr/bin/env bash
# Checks the built Windows modules as a host and a user's machine see them: the VST3
# module exports GetPluginFactory, InitDll and ExitDll, the CLAP module exports clap_entry
# only, and every module and program imports nothing but DLLs that Windows itself provides
# (those that Wine implements), no runtime of the compiler; each carries the maker and
# version in its version resource.
# Usage: check-pe-files.sh <VST3 module> <CLAP module> <program.exe> <company> <version>
set -euo pipefail

vst3=$1 clap=$2 program=$3 company=$4 version=$5
objdump=x86_64-w64-mingw32-objdump
system_dlls=$(dirname "$(command -v wine)")/../lib/x86_64-linux-gnu/wine/x86_64-windows
[ -d "$system_dlls" ] || system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
failures=0

exports() {
    "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' '
}

expect_exports() {
    local actual
    actual=$(exports "$1")
    if [ "$actual" != "$2" ]; then
        echo "$1 exports: $actual; expected: $2"
        failures=1
    fi
}

expect_exports "$vst3" "ExitDll GetPluginFactory InitDll "
expect_exports "$clap" "clap_entry "

for file in "$vst3" "$clap" "$program"; do
    for dll in $("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        if [ ! -e "$system_dlls/${dll,,}" ]; then
            echo "$file imports $dll, which Windows does not provide"
            failures=1
        fi
    done
done

for file in "$vst3" "$clap" "$program"; do
    version_info=$(strings -el "$file" | grep -A1 -x -e CompanyName -e FileVersion | tr '\n' ' ')
    if [ "$version_info" != "CompanyName $company -- FileVersion $version " ]; then
        echo "$file has the version resource: $version_info"
        failures=1
    fi
done

exit $failures
