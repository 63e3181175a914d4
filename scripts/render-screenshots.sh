#!/usr/bin/env bash
# Renders the editor at 1280x720, 960x540 and 1920x1080 headless, with a bass line playing,
# into docs/ (the README shows the 1280x720 picture).
set -euo pipefail

cd "$(dirname "$0")/.."
bash scripts/install-dependencies.sh

export CCACHE_BASEDIR="$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target TorvanelEditorScreenshot

mkdir -p docs
xvfb-run --auto-servernum --server-args="-screen 0 2560x1440x24" \
    build/tests/screenshot/TorvanelEditorScreenshot docs
echo "Rendered: $(ls docs/editor-*.png | tr '\n' ' ')"
