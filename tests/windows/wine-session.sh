#!/usr/bin/env bash
# Runs a command in a Wine session of its own: boots a fresh prefix (inside the caller's X
# display, which fixes Wine's desktop size), runs the command, and stops this prefix's
# wineserver. Usage: tests/windows/wine-session.sh <command...>
set -uo pipefail

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here runs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine converts file names through the Unix locale: without a UTF-8 one (no LANG, as in
# minimal containers) a Windows program cannot create a file with a non-ASCII name.
export LC_ALL=C.UTF-8

# Wine's helper processes (wineserver, services, explorer) outlive the boot; they must not
# hold the caller's output pipes open.
wineboot --init > "$scratch/wineboot.log" 2>&1 < /dev/null
# The display runs no window manager, and hiding a window that Wine leaves to one waits 2 s
# for the window state only a window manager sets: the standalone program (its window and
# four shadow windows) took 10 s to end when closed. Wine keeps its windows to itself; the
# other programs keep the default their tests were written against.
wine reg add 'HKCU\Software\Wine\AppDefaults\Torvanel.exe\X11 Driver' /v Managed /d N /f \
    >> "$scratch/wineboot.log" 2>&1 < /dev/null
wineserver --wait > /dev/null 2>&1 < /dev/null

"$@"
status=$?

wineserver --kill > /dev/null 2>&1
wineserver --wait > /dev/null 2>&1
rm -rf "$scratch"
exit $status
