#!/usr/bin/env bash
# Refresh of 1,000 channels on a loopback server through the thread pool into one database, against
# Debian's newsboat reloading the same 1,000 feeds in the same run; prints both times and their ratio.
# Installs newsboat with apt-get when it is missing. Not part of the tests.
#   bench/refresh_vs_newsboat.sh [--channels=N] [--items=N] [benchmark options]
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BENCH_BUILD_DIR:-$ROOT_DIR/build-bench}

if ! command -v newsboat >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq newsboat
fi

build_log="$BUILD_DIR/refresh_bench_build.log"
mkdir -p "$BUILD_DIR"
if ! { cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DZANDREL_BENCH=ON -DZANDREL_GUI=OFF \
         -DZANDREL_FUZZ=OFF && cmake --build "$BUILD_DIR" -j4 --target refresh_bench; } >"$build_log" 2>&1; then
  cat "$build_log"
  exit 1
fi

# Both readers talk to 127.0.0.1 directly.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
exec "$BUILD_DIR/bench/refresh_bench" --newsboat="$(command -v newsboat)" "$@"
