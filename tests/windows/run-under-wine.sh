#!/usr/bin/env bash
# ctest's emulator for the Windows test programs: runs one under Wine as a fresh Wine user
# of its own, so each test process has private, empty AppData and profile folders, which
# are removed afterwards. Wine's helper processes may inherit the output pipes and outlive
# the program, so the output goes through files. The tests read and write non-ASCII file
# names, which Wine converts through the Unix locale, so that is UTF-8 whatever the caller's.
# Needs WINEPREFIX of a booted prefix.
set -uo pipefail

user="torvanel-test-$$-$RANDOM"
profile="$WINEPREFIX/drive_c/users/$user"
scratch=$(mktemp -d)
trap 'rm -rf "$profile" "$scratch"' EXIT

# The shell's folder calls fail while the folders do not exist.
mkdir -p "$profile/AppData/Roaming" "$profile/AppData/Local/Temp" "$scratch/home"

USER=$user LOGNAME=$user HOME="$scratch/home" LC_ALL=C.UTF-8 wine "$@" > "$scratch/out" 2> "$scratch/err" < /dev/null
status=$?
cat "$scratch/out"
cat "$scratch/err" >&2
exit $status
