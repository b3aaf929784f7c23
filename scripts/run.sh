#!/usr/bin/env bash
# Installs what is missing, builds, and starts zandrel3 with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
configure_and_build "$BUILD_DIR"

program="$BUILD_DIR/ui/zandrel3"
if [ ! -x "$program" ]; then
  echo "zandrel3 was not built." >&2
  exit 1
fi
exec "$program" "$@"
