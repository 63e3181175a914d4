#!/usr/bin/env bash
# Sanitizer phase of the test run: the suites that handle untrusted input (typed text among it)
# or run on the audio thread, built and run under AddressSanitizer with
# UndefinedBehaviorSanitizer (build-asan/; the VST3 host tests load the instrumented VST3 module
# there), and the threaded suites under ThreadSanitizer (build-tsan/). Any report fails the run.
# Usage: scripts/test-sanitizers.sh [extra ctest arguments]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Lets ccache share results between build folders of the same checkout.
export CCACHE_BASEDIR="$root"

# Only the listed targets of a configuration are built; ctest lists the unbuilt test programs
# as *_NOT_BUILT, and the screenshot program is GUI-only. qtractor's scanner is not
# instrumented, so it cannot load instrumented modules. The standalone sessions run the
# standalone program, which these configurations do not build.
not_run='_NOT_BUILT$|^EditorScreenshot\.|^ClapQtractorScan\.|^StandaloneSession\.'

run_configuration() {
    local build=$1 sanitizers=$2
    shift 2
    local targets=()
    while [ "$1" != "--" ]; do targets+=("$1"); shift; done
    shift

    # -O1 keeps the instrumented JUCE modules quick to compile and the reports readable.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
        -DTORVANEL_BUILD_TESTS=ON -DTORVANEL_BUILD_BENCHMARKS=OFF -DTORVANEL_SANITIZERS="$sanitizers"
    cmake --build "$build" --parallel --target "${targets[@]}"

    xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp" \
        ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -E "$not_run" "$@"
}

# AddressSanitizer and LeakSanitizer fail a test by default; UndefinedBehaviorSanitizer
# stops at its first report because of -fno-sanitize-recover.
export UBSAN_OPTIONS="print_stacktrace=1"
run_configuration "$root/build-asan" "address,undefined" \
    TorvanelEngineTests TorvanelProcessorTests TorvanelRealtimeTests TorvanelPresetTests \
    TorvanelFuzzTests TorvanelClapHostTests TorvanelHostTests TorvanelEditorTests -- "$@"

export TSAN_OPTIONS="halt_on_error=1"
run_configuration "$root/build-tsan" "thread" \
    TorvanelProcessorTests TorvanelEditorWithAudioTests TorvanelClapHostTests -- "$@"
