#!/usr/bin/env bash
# bench.sh [<benchmark> [arguments...]]: installs what is missing and builds the benchmarks of bench/ in the
# build folder the tests use (scripts/test.sh does not build them, but for the two it runs briefly); with a
# benchmark's name, runs it with the given arguments (build/bench/<benchmark>).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
configure "$BUILD_DIR" -DZANDREL_BENCH=ON
targets=(feed_parse_bench zdb_bench wildcard_bench refresh_bench catalogue_bench memory_budget_bench page_bench)
if cmake --build "$BUILD_DIR" --target help | grep -q 'page_view_bench'; then
  targets+=(page_view_bench)
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"

if [ $# -gt 0 ]; then
  name=$1
  shift
  exec "$BUILD_DIR/bench/$name" "$@"
fi
echo "Built in $BUILD_DIR/bench: ${targets[*]}"
