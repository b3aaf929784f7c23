#!/usr/bin/env bash
# bench/refresh_bench (4,000 and 10,000 loopback channels refreshed through the Engine and the pool with the
# window's work: first, nothing new, all 304, against a bare libcurl + libxml2 + SQLite pipeline) with
# Debian's newsboat reloading the same feeds in the same run. Installs newsboat with apt-get when it is
# missing. Not part of the tests.
#   bench/refresh_vs_newsboat.sh [--channels=N[,N...]] [--items=N] [--rounds=N] [--load=N]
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
         -DZANDREL_FUZZ=OFF && cmake --build "$BUILD_DIR" --parallel 3 --target refresh_bench; } >"$build_log" 2>&1; then
  cat "$build_log"
  exit 1
fi

# Both readers talk to 127.0.0.1 directly.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
exec "$BUILD_DIR/bench/refresh_bench" --newsboat="$(command -v newsboat)" "$@"
