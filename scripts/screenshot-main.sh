#!/usr/bin/env bash
# Shows the main window on a small prepared library with a channel open, under Xvfb, and saves a picture.
# Usage: scripts/screenshot-main.sh [output.png]   (default: build/main-window.png)
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}
OUTPUT=$(realpath -m "${1:-$BUILD_DIR/main-window.png}")

cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target ui_gui_tests --parallel 3

export WEBKIT_DISABLE_COMPOSITING_MODE=1
ZANDREL_SCREENSHOT="$OUTPUT" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD_DIR/tests/ui/ui_gui_tests" --gtest_filter='MainFrameTest.Screenshot'
echo "Saved $OUTPUT"
