#!/usr/bin/env bash
# Builds, then runs the updater's dialog against a local publisher on a virtual display and saves two
# pictures of it: the offered updates with a description, and the result of an installation that failed.
# Usage: scripts/screenshot-updater.sh [prefix]   (default: build/updater-screenshot, giving
# <prefix>-offer.png and <prefix>-result.png)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
configure_and_build "$BUILD_DIR"

prefix=$(realpath -m "${1:-$BUILD_DIR/updater-screenshot}")
for moment in offer result; do
  ZANDREL_UPDATER_SCREENSHOT="$prefix-$moment.png" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$BUILD_DIR/tests/updater/updater_gui_tests" --gtest_filter="UpdaterScreenshot.${moment^}"
done
echo "Saved $prefix-offer.png and $prefix-result.png"
