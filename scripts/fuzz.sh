#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in a build folder of their own (the libraries
# instrumented for coverage and AddressSanitizer) and runs each briefly on a seed corpus taken from
# tests/data. FUZZ_SECONDS sets the time per target (default 20). Fails when a target finds a crash. The
# wx parts are configured too, for the image decoder's target; only the targets' libraries are built.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

FUZZ_DIR=${FUZZ_BUILD_DIR:-$ROOT_DIR/build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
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
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    for f in "$ROOT_DIR"/tests/data/$pattern; do
      [ -f "$f" ] && cp "$f" "$corpus/"
    done
  done <"$seeds"
  echo "== $name: ${FUZZ_SECONDS}s on $(ls "$corpus" | wc -l) seed(s)"
  if ! (cd "$work" && "$FUZZ_DIR/tests/fuzz/$name" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
          -timeout=10 -print_final_stats=0 "$corpus" 2>"$work/$name.log"); then
    tail -60 "$work/$name.log"
    status=1
  else
    grep -E "^#[0-9]+.*DONE|Done [0-9]+ runs" "$work/$name.log" | tail -1 || true
  fi
done
exit $status
