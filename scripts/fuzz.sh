#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in a build folder of their own (the libraries
# instrumented for coverage and AddressSanitizer, leaks checked) and runs each for FUZZ_SECONDS (default
# 30) on its corpus kept in tests/fuzz/corpus/<target> (minimised: seeds of every format and the inputs of
# faults found before, so that those faults are found again at once if they come back) together with its
# seeds from tests/data. Fails when a target finds a crash or a leak. The wx parts are configured too, for
# the image decoder's target; only the targets' libraries are built.
#
# With --merge, what the runs found is merged into the kept corpora (libFuzzer's -merge=1 keeps the
# smallest set of inputs with the same coverage); commit the result. --build-only builds the targets,
# --run-only runs those built before (scripts/test.sh times the two apart). The targets run side by side,
# as many at once as there are processors (FUZZ_JOBS), each on one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

merge=0
build=1
run=1
case "${1:-}" in
  --merge) merge=1 ;;
  --build-only) run=0 ;;
  --run-only) build=0 ;;
  "") ;;
  *) echo "usage: $0 [--merge|--build-only|--run-only]" >&2; exit 2 ;;
esac

FUZZ_DIR=${FUZZ_BUILD_DIR:-$ROOT_DIR/build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
KEPT_DIR=$ROOT_DIR/tests/fuzz/corpus
instrument="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"

if [ "$build" = 1 ]; then
  cmake -S "$ROOT_DIR" -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DZANDREL_FUZZ=ON -DZANDREL_GUI=ON -DZANDREL_BENCH=OFF >/dev/null
  cmake --build "$FUZZ_DIR" --target fuzz_targets --parallel "$(nproc)"
fi
if [ "$run" = 0 ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

# fuzz_one <target>: one target's run (and merge); its report goes to $work/<target>.report, its status to
# $work/<target>.status.
fuzz_one() {
  local name=$1
  local seeds="$FUZZ_DIR/tests/fuzz/$name.seeds"
  local corpus="$work/$name"
  local report="$work/$name.report"
  mkdir -p "$corpus"
  # The kept corpus is copied: the runs add to the copy, never to the repository.
  if [ -d "$KEPT_DIR/$name" ]; then
    cp "$KEPT_DIR/$name"/* "$corpus/" 2>/dev/null || true
  fi
  local pattern f
  while IFS= read -r pattern; do
    [ -n "$pattern" ] || continue
    for f in "$ROOT_DIR"/tests/data/$pattern; do
      [ -f "$f" ] && cp "$f" "$corpus/"
    done
  done <"$seeds"
  echo "== $name: ${FUZZ_SECONDS}s from $(ls "$corpus" | wc -l) input(s)" >"$report"
  if ! (cd "$work" && "$FUZZ_DIR/tests/fuzz/$name" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
          -timeout=10 -print_final_stats=0 "$corpus" 2>"$work/$name.log"); then
    tail -60 "$work/$name.log" >>"$report"
    echo 1 >"$work/$name.status"
    return
  fi
  grep -E "^#[0-9]+.*DONE|Done [0-9]+ runs" "$work/$name.log" | tail -1 >>"$report" || true
  if [ "$merge" = 1 ]; then
    mkdir -p "$KEPT_DIR/$name"
    local merged="$work/$name.merged"
    mkdir -p "$merged"
    # Edges only (no hit counts): the smallest set that reaches every branch the inputs reach.
    (cd "$work" && "$FUZZ_DIR/tests/fuzz/$name" -merge=1 -use_counters=0 -rss_limit_mb=2048 -timeout=10 "$merged" \
       "$KEPT_DIR/$name" "$corpus" 2>"$work/$name.merge.log")
    rm -f "$KEPT_DIR/$name"/*
    cp "$merged"/* "$KEPT_DIR/$name/"
    echo "   kept corpus: $(ls "$KEPT_DIR/$name" | wc -l) input(s)" >>"$report"
  fi
  echo 0 >"$work/$name.status"
}

jobs=${FUZZ_JOBS:-$(nproc)}
names=()
for seeds in "$FUZZ_DIR"/tests/fuzz/*.seeds; do
  [ -e "$seeds" ] || continue
  names+=("$(basename "$seeds" .seeds)")
done
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
wait || true

status=0
for name in "${names[@]}"; do
  cat "$work/$name.report" 2>/dev/null || echo "== $name: no report"
  if [ "$(cat "$work/$name.status" 2>/dev/null)" != 0 ]; then
    status=1
  fi
done
exit $status
