#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in a build folder of their own (the libraries
# instrumented for coverage and AddressSanitizer, leaks checked) and runs each for FUZZ_SECONDS (default
# 30) on its corpus kept in tests/fuzz/corpus/<target> (minimised: seeds of every format and the inputs of
# faults found before, so that those faults are found again at once if they come back) together with its
# seeds from tests/data. Fails when a target finds a crash or a leak. The wx parts are configured too, for
# the image decoder's target; only the targets' libraries are built.
#
# With --merge, what the runs found is merged into the kept corpora (libFuzzer's -merge=1 keeps the
# smallest set of inputs with the same coverage); commit the result.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
fi

FUZZ_DIR=${FUZZ_BUILD_DIR:-$ROOT_DIR/build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
KEPT_DIR=$ROOT_DIR/tests/fuzz/corpus
instrument="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"

cmake -S "$ROOT_DIR" -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
  -DZANDREL_FUZZ=ON -DZANDREL_GUI=ON -DZANDREL_BENCH=OFF >/dev/null
cmake --build "$FUZZ_DIR" --target fuzz_targets --parallel "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
status=0
for seeds in "$FUZZ_DIR"/tests/fuzz/*.seeds; do
  [ -e "$seeds" ] || continue
  name=$(basename "$seeds" .seeds)
  corpus="$work/$name"
  mkdir -p "$corpus"
  # The kept corpus is copied: the runs add to the copy, never to the repository.
  if [ -d "$KEPT_DIR/$name" ]; then
    cp "$KEPT_DIR/$name"/* "$corpus/" 2>/dev/null || true
  fi
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    for f in "$ROOT_DIR"/tests/data/$pattern; do
      [ -f "$f" ] && cp "$f" "$corpus/"
    done
  done <"$seeds"
  echo "== $name: ${FUZZ_SECONDS}s from $(ls "$corpus" | wc -l) input(s)"
  if ! (cd "$work" && "$FUZZ_DIR/tests/fuzz/$name" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
          -timeout=10 -print_final_stats=0 "$corpus" 2>"$work/$name.log"); then
    tail -60 "$work/$name.log"
    status=1
    continue
  fi
  grep -E "^#[0-9]+.*DONE|Done [0-9]+ runs" "$work/$name.log" | tail -1 || true
  if [ "$merge" = 1 ]; then
    mkdir -p "$KEPT_DIR/$name"
    merged="$work/$name.merged"
    mkdir -p "$merged"
    # Edges only (no hit counts): the smallest set that reaches every branch the inputs reach.
    (cd "$work" && "$FUZZ_DIR/tests/fuzz/$name" -merge=1 -use_counters=0 -rss_limit_mb=2048 -timeout=10 "$merged" \
       "$KEPT_DIR/$name" "$corpus" 2>"$work/$name.merge.log")
    rm -f "$KEPT_DIR/$name"/*
    cp "$merged"/* "$KEPT_DIR/$name/"
    echo "   kept corpus: $(ls "$KEPT_DIR/$name" | wc -l) input(s)"
  fi
done
exit $status
