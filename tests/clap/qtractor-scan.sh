#!/usr/bin/env bash
# Runs qtractor's plug-in scanner on one module and checks the line it prints:
#   KIND|name|audio in:out|midi in:out|params in:out|flags|path|index|id
# Usage: qtractor-scan.sh <qtractor_plugin_scan> <CLAP|VST3> <module path> <parameter count> <private home>
set -euo pipefail

scanner=$1 kind=$2 module=$3 parameters=$4 home=$5

# The plug-in creates its presets folder on start: keep it away from the user's own.
rm -rf "$home"
mkdir -p "$home/config"
export HOME="$home" XDG_CONFIG_HOME="$home/config"

# The scanner ends at the first kind it was built without.
if ! grep -aq "$kind|" "$scanner"; then
    echo "this qtractor_plugin_scan was built without $kind support"
    exit 77
fi

output=$(printf '%s:%s\n' "$kind" "$module" | "$scanner")
echo "$output"

expected="$kind|Torvanel|2:2|0:0|$parameters:0|"
line=$(grep -F "|$module|0|" <<<"$output" || true)

if [[ "$line" != "$expected"* ]]; then
    echo "expected a line starting with $expected"
    exit 1
fi

flags=$(cut -d'|' -f6 <<<"$line")

if [[ ",$flags," != *",GUI,"* ]]; then
    echo "the scanner found no editor (flags: $flags)"
    exit 1
fi

rm -rf "$home"
