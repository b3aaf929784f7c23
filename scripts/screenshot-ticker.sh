#!/usr/bin/env bash
# Builds, then shows the mini ticker with a few headlines on a virtual display and saves a picture of it.
# Usage: scripts/screenshot-ticker.sh [output.png]   (default: build/ticker-screenshot.png)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
configure_and_build "$BUILD_DIR"

output=$(realpath -m "${1:-$BUILD_DIR/ticker-screenshot.png}")
ZANDREL_TICKER_SCREENSHOT="$output" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$BUILD_DIR/tests/ui/ui_gui_tests" --gtest_filter='TickerScreenshot.*'
echo "Saved $output"
