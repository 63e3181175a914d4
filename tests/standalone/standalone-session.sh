#!/usr/bin/env bash
# Runs the standalone program as a user does and checks what they would notice.
#   jack        a private JACK server (dummy back end, 48 kHz, 1024 frames) and settings that
#               select JACK and unmute the input: our JACK client plays the bass test signal
#               into the program and records it; the added sub octave and harmonics must sound
#               at the processor's own levels, with no xrun
#   no-server   settings that select JACK while no JACK server runs
#   no-libjack  the same, with libjack hidden from the dynamic linker as on a machine without
#               JACK installed
#   unreadable-settings
#               a settings file nested 200000 levels deep, which the framework's reader cannot
#               take: the program must move it aside unchanged and start; started again, it
#               must read the settings it wrote as usual and leave the file aside alone
# In every mode the program must show its window, and exit cleanly and write its settings
# when the window is closed.
# The JACK server runs with real-time scheduling, as JACK users run it, where this machine
# allows it; its period of 1024 frames (as in JackSessionSignal.h) leaves room for other work
# on the cores. A session with xruns is run again, up to three times in all, and fails only when
# every one of them had xruns. Any other fault fails at once.
# Usage: standalone-session.sh <mode> <standalone program> <folder of the test tools>
# Needs an X display (ctest runs under xvfb-run).
set -euo pipefail

mode=$1 standalone=$2 tools=$3
xruns_status=3
period=1024

wait_for_exit() # <pid> <seconds>: false if it still runs after that long
{
    local pid=$1 deadline=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

wait_until() # <seconds> <command...>: false if the command has not succeeded by then
{
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

cleanup()
{
    local i pid
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid=${started_pids[i]}
        kill -TERM "$pid" 2>/dev/null || continue
        wait_for_exit "$pid" 5 || kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}

fail()
{
    echo "FAIL: $*"
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- ${log##*/}"; tail -n 30 "$log"; }
    done
    exit 1
}

has_libjack_mapped() { grep -q '/libjack\.so' "/proc/$1/maps"; }
jack_ports_listed() { jack_lsp 2>/dev/null | grep -qx "$1"; }

write_settings() # <mute input: 0 or 1>
{
    mkdir -p "${settings%/*}"
    cat >"$settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioInputDeviceName="torvanel-test-signal"
                 audioOutputDeviceName="torvanel-test-recorder" audioDeviceRate="48000.0"
                 audioDeviceBufferSize="$period" audioDeviceInChans="11" audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="$1"/>
</PROPERTIES>
SETTINGS
}

write_unreadable_settings() # <file>
{
    mkdir -p "${1%/*}"
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="deep">'
        printf '%200000s' '' | sed 's| |<a>|g'
        printf '%200000s' '' | sed 's| |</a>|g'
        printf '</VALUE></PROPERTIES>\n'
    } >"$1"
}

start_program() # in the background as $standalone_pid; waits for its window
{
    if [ "$mode" = no-libjack ]; then
        LD_AUDIT="$tools/libTorvanelHideLibjack.so" "$standalone" >>"$work/standalone.log" 2>&1 &
    else
        "$standalone" >>"$work/standalone.log" 2>&1 &
    fi
    standalone_pid=$!
    started_pids+=("$standalone_pid")

    "$tools/TorvanelWindowManagerStandIn" wait "$standalone_pid" 30 || fail "the program showed no window"
}

close_program() # as its close button does; it must exit cleanly and save its settings
{
    "$tools/TorvanelWindowManagerStandIn" close "$standalone_pid" || fail "cannot close the program's window"
    wait_for_exit "$standalone_pid" 20 || fail "the program did not exit within 20 s of its window closing"
    local status=0
    wait "$standalone_pid" || status=$?
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
    grep -q 'name="filterState"' "$settings" || fail "the program did not save its state in $settings on exit"
}

run_session() # one session in its own folder, with its own JACK server
{
    work=$(mktemp -d "${TMPDIR:-/tmp}/torvanel-standalone-XXXXXX")
    export HOME="$work" XDG_CONFIG_HOME="$work/config"
    # A server name of our own: parallel runs never meet, and no user's JACK server is reached.
    export JACK_DEFAULT_SERVER="torvanel-test-$BASHPID-$RANDOM" JACK_NO_START_SERVER=1
    settings="$XDG_CONFIG_HOME/Torvanel/Torvanel.settings"
    started_pids=()
    had_xruns=false
    trap cleanup EXIT

    "$tools/TorvanelWindowManagerStandIn" hold "$work/x-ready" 110 &
    started_pids+=($!)
    wait_until 10 test -e "$work/x-ready" || fail "cannot prepare the X display"

    # Without JACK the program may fall back on this machine's sound card: input stays muted,
    # as it is by default.
    case $mode in
        jack) write_settings 0 ;;
        unreadable-settings)
            write_unreadable_settings "$settings"
            cp "$settings" "$work/unreadable.settings"
            ;;
        *) write_settings 1 ;;
    esac

    if [ "$mode" = jack ]; then
        echo "JACK server $JACK_DEFAULT_SERVER: jackd $scheduling -d dummy -r 48000 -p $period"
        jackd "$scheduling" -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
        started_pids+=($!)
        jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "the JACK server $JACK_DEFAULT_SERVER did not start"

        # The client must be there before the program looks for the devices its settings name.
        "$tools/TorvanelJackPlayRecord" "$work/recording.raw" 30 >"$work/client.log" 2>&1 &
        client_pid=$!
        started_pids+=("$client_pid")
        wait_until 10 jack_ports_listed torvanel-test-recorder:in_2 || fail "our JACK client did not start"
    fi

    start_program

    case $mode in
        jack)
            status=0
            wait "$client_pid" || status=$?
            cat "$work/client.log"
            [ "$status" -eq 0 ] || [ "$status" -eq "$xruns_status" ] || fail "playing through the program failed"
            [ "$status" -eq 0 ] || had_xruns=true
            ;;
        no-server)
            has_libjack_mapped "$standalone_pid" || fail "the program never loaded libjack, so JACK was not tried"
            ;;
        no-libjack)
            ! has_libjack_mapped "$standalone_pid" || fail "libjack was not hidden from the program"
            ;;
        unreadable-settings)
            cmp -s "$work/unreadable.settings" "$settings.unreadable" || fail "the settings file was not moved aside unchanged"
            ;;
    esac

    close_program

    if [ "$mode" = unreadable-settings ]; then
        start_program
        close_program
        cmp -s "$work/unreadable.settings" "$settings.unreadable" || fail "the file moved aside changed"
        [ ! -e "$settings.unreadable-2" ] || fail "the settings the program wrote were moved aside too"
    fi

    if [ "$mode" = jack ] && ! "$tools/TorvanelBandLevelCheck" "$work/recording.raw"; then
        # Xruns drop or repeat audio, so the levels mean nothing then.
        $had_xruns || fail "the recording's band levels differ from the processor's"
    fi

    if $had_xruns; then
        echo "xruns: the JACK server or a client missed its deadline"
        exit "$xruns_status"
    fi
}

scheduling=--no-realtime
chrt --fifo 1 true 2>/dev/null && scheduling=--realtime

case $mode in
    jack) attempts=3 ;;
    no-server | no-libjack | unreadable-settings) attempts=1 ;;
    *) echo "usage: standalone-session.sh jack|no-server|no-libjack|unreadable-settings <standalone> <tools folder>"; exit 2 ;;
esac

for ((attempt = 1; attempt <= attempts; attempt++)); do
    set +e
    (
        set -e
        run_session
    )
    status=$?
    set -e

    if [ "$status" -eq 0 ]; then
        echo "PASS ($mode, attempt $attempt, ${SECONDS} s in all)"
        exit 0
    fi

    [ "$status" -eq "$xruns_status" ] || exit "$status"
done

echo "FAIL: xruns in all $attempts sessions (JACK server $scheduling; load average $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores)"
exit 1
