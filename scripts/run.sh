#!/usr/bin/env bash
# Installs what is missing, builds the two programs (zandrel3 and the updater it starts, not the tests or
# benchmarks) in the build folder the tests use, and starts zandrel3 with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
configure "$BUILD_DIR"
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target zandrel3 updater

program="$BUILD_DIR/ui/zandrel3"
if [ ! -x "$program" ]; then
  echo "zandrel3 was not built." >&2
  exit 1
fi
exec "$program" "$@"
