#!/usr/bin/env bash
# bench.sh [<benchmark> [arguments...]]: installs what is missing and builds the benchmarks of bench/ in a
# build folder of their own, build-bench/, optimised as a release is (-O2; the test builds compile with -O1,
# and scripts/test.sh builds only the two benchmarks it runs briefly); with a benchmark's name, runs it with
# the given arguments (build-bench/bench/<benchmark>).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
BUILD_DIR=${BENCH_BUILD_DIR:-$ROOT_DIR/build-bench}
configure "$BUILD_DIR" -DZANDREL_BENCH=ON
targets=(feed_parse_bench zdb_bench wildcard_bench refresh_bench catalogue_bench memory_budget_bench page_bench)
# The list is read whole first: grep -q leaving a pipe early fails the pipeline under pipefail.
known_targets=$(cmake --build "$BUILD_DIR" --target help)
for windowed in page_view_bench library_tree_bench; do
  if grep -q "$windowed" <<<"$known_targets"; then
    targets+=("$windowed")
  fi
done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"

if [ $# -gt 0 ]; then
  name=$1
  shift
  exec "$BUILD_DIR/bench/$name" "$@"
fi
echo "Built in $BUILD_DIR/bench: ${targets[*]}"
