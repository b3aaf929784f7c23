#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the headless tests, the display tests and the
# real-input tests (the programs clicked and keyed through the X server; each of those tests on an X display
# of its own, so they run in parallel), then in one AddressSanitizer + UndefinedBehaviorSanitizer build the
# headless tests of the wx-free libraries again in random order and the real program closed during a folder
# import, the engine's threaded tests under ThreadSanitizer, each fuzz target briefly
# (scripts/fuzz.sh), and last the Debian package of the programs built here (scripts/check-package.sh).
# The benchmarks are not built here (scripts/bench.sh), but for the two that run briefly as tests. The test
# builds compile with -O1 and line tables only (TEST_BUILD_OPTIONS, scripts/setup.sh). At its end it prints
# the time each phase took.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The phases' names, wall times, CPU times (user + sys of the commands) and results, for the table at the end.
phase_names=()
phase_walls=()
phase_cpus=()
phase_results=()

# CPU seconds (user + sys) the finished child processes of this shell took so far: `times` runs in this
# shell (a command substitution would ask a subshell, whose children are its own).
times_file=$(mktemp)
children_cpu() {
  times >"$times_file"
  children_cpu_seconds=$(awk 'END { s = 0
    for (i = 1; i <= NF; i++) { split($i, p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%d", s }' "$times_file")
}

# phase <name> <command...>: runs the command as one phase of the table; returns its status.
phase() {
  local name=$1
  shift
  local start=$SECONDS cpu_start rc=0
  children_cpu
  cpu_start=$children_cpu_seconds
  echo "=== $name"
  "$@" || rc=$?
  phase_names+=("$name")
  phase_walls+=($((SECONDS - start)))
  children_cpu
  phase_cpus+=($((children_cpu_seconds - cpu_start)))
  if [ $rc -eq 0 ]; then phase_results+=(ok); else phase_results+=(FAILED); fi
  return $rc
}

mmss() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

print_phases() {
  local i total_wall=0 total_cpu=0
  echo
  printf '%-48s %7s %7s   %s\n' "Phase" "wall" "CPU" "result"
  for i in "${!phase_names[@]}"; do
    printf '%-48s %7s %7s   %s\n' "${phase_names[$i]}" "$(mmss "${phase_walls[$i]}")" \
      "$(mmss "${phase_cpus[$i]}")" "${phase_results[$i]}"
    total_wall=$((total_wall + phase_walls[i]))
    total_cpu=$((total_cpu + phase_cpus[i]))
  done
  printf '%-48s %7s %7s\n' "total ($(nproc) processors)" "$(mmss "$total_wall")" "$(mmss "$total_cpu")"
}
trap 'print_phases; rm -f "$times_file"' EXIT

phase "packages" install_missing_packages
phase "locales" generate_test_locales
phase "build/: configure + build" configure_and_build "$BUILD_DIR" "${TEST_BUILD_OPTIONS[@]}" -DZANDREL_BENCH=OFF

# Tests never reach the network: no proxy from the environment.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export WEBKIT_DISABLE_COMPOSITING_MODE=1

jobs=$(nproc)
status=0
phase "headless tests" ctest --test-dir "$BUILD_DIR" --output-on-failure -LE "gui|input" -j "$jobs" || status=1
# The display tests and the real-input tests (the built programs driven through the X server, with a window
# manager, openbox, that the tests start and end themselves): CTest starts each on an X display of its own
# (scripts/own-display.sh), so they run side by side.
# Half as many at once as there are processors, and two at least: each test's program, web engine and X
# server want a processor when they work, and the tests that wait for a window or a transfer time out when
# they starve; but most of a test's time is spent waiting for the window, so two share two processors.
# A test that fails runs once more (its first output stays in the log): on a machine of two processors a
# window test now and then misses a menu or a window under the load of the one beside it.
window_jobs=$(((jobs + 1) / 2))
if [ $window_jobs -lt 2 ]; then window_jobs=2; fi
window_tests() {
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$window_jobs" --no-tests=ignore --repeat until-pass:2 "$@"
}
phase "display tests" window_tests -L gui || status=1
phase "real-input tests" window_tests -L input || status=1

# One build under AddressSanitizer + UndefinedBehaviorSanitizer serves the headless tests of the libraries
# that link no wx (label "wxfree") and the real program: only those are built.
ASAN_DIR=${ASAN_BUILD_DIR:-$ROOT_DIR/build-asan}
asan_build() {
  configure "$ASAN_DIR" "${TEST_BUILD_OPTIONS[@]}" -DZANDREL_SANITIZE=ON -DZANDREL_GUI=ON -DZANDREL_BENCH=OFF -DZANDREL_FUZZ=OFF &&
    cmake --build "$ASAN_DIR" --parallel "$jobs" --target wx_free_tests zandrel3
}
phase "build-asan/: configure + build" asan_build
export GTEST_SHUFFLE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The tests that end a forked copy of their process through its exit handlers want a process that ran no
# other test before: CTest runs those one a process.
ALONE_FILTER='PrefsLifetime.*'
ALONE_REGEX='\.PrefsLifetime\.'
# run_shard <program> <shard> <log>: one shard of a test program, its output in the log.
run_shard() {
  NO_PROXY='*' no_proxy='*' GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$2 timeout 900 "$1" \
    --gtest_filter="-$ALONE_FILTER" >"$3" 2>&1
}
# The headless tests of the wx-free libraries under the sanitizers, shuffled: each test program runs as
# many shards at once as there are processors (GoogleTest's GTEST_TOTAL_SHARDS), rather than one process a
# test, since each start of a sanitized program costs most of a processor second.
sanitized_headless_tests() {
  local logs programs program shard log running=0 passed=0 failed=0 n
  logs=$(mktemp -d)
  mapfile -t programs <"$ASAN_DIR/wx_free_tests.list"
  for program in "${programs[@]}"; do
    for ((shard = 0; shard < jobs; shard++)); do
      log="$logs/$(basename "$program").$shard.log"
      (
        rc=0
        run_shard "$program" "$shard" "$log" || rc=$?
        echo $rc >"$log.rc"
      ) &
      running=$((running + 1))
      if [ $running -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
      fi
    done
  done
  wait
  for log in "$logs"/*.log; do
    n=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$log")
    passed=$((passed + ${n:-0}))
    if [ "$(cat "$log.rc")" != 0 ]; then
      failed=$((failed + 1))
      echo "--- $(basename "$log" .log) failed:"
      cat "$log"
    fi
  done
  rm -rf "$logs"
  echo "sanitizer: $passed tests passed in ${#programs[@]} programs of $jobs shards each; $failed shards failed"
  ctest --test-dir "$ASAN_DIR" --output-on-failure -L wxfree -R "$ALONE_REGEX" || failed=$((failed + 1))
  [ $failed -eq 0 ]
}
phase "sanitizer: headless tests" sanitized_headless_tests || status=1

# The real program under the same sanitizers, closed by a signal whatever is open (a folder import, a
# context menu, an import's message, the database error message): the real-input tests that drive it
# (Zandrel3Close.*) are the ones built in build/, each on an X display of its own as CTest starts them (on a
# display shared with the test before, the accessibility bridge would meet the address of that test's
# ended accessibility bus). Leaks of the toolkit's own libraries are not the program's
# (tests/lsan_gui.supp).
sanitized_program_close() {
  ZANDREL3_PROGRAM="$ASAN_DIR/ui/zandrel3" LSAN_OPTIONS="suppressions=$ROOT_DIR/tests/lsan_gui.supp" \
    window_tests -L input -R '\.Zandrel3Close\.'
}
phase "sanitizer: program closed by a signal" sanitized_program_close || status=1

# The engine's threads (pool, scheduler, transfers) under ThreadSanitizer: only that test program is built.
TSAN_DIR=${TSAN_BUILD_DIR:-$ROOT_DIR/build-tsan}
tsan_build() {
  configure "$TSAN_DIR" "${TEST_BUILD_OPTIONS[@]}" -DZANDREL_TSAN=ON -DZANDREL_GUI=OFF -DZANDREL_BENCH=OFF -DZANDREL_FUZZ=OFF &&
    cmake --build "$TSAN_DIR" --parallel "$jobs" --target engine_tests
}
phase "build-tsan/: configure + build" tsan_build
phase "thread sanitizer: engine tests" env TSAN_OPTIONS="halt_on_error=1 suppressions=$ROOT_DIR/tests/tsan.supp" \
  "$TSAN_DIR/tests/engine/engine_tests" --gtest_filter='ThreadPool*:ByteBudget*:Scheduler*:Download*:EngineTest*:RefreshRecords*' ||
  status=1

# The libFuzzer targets, built with clang, each for a short run on its seeds from tests/data.
phase "build-fuzz/: configure + build" "$ROOT_DIR/scripts/fuzz.sh" --build-only
phase "fuzz runs" "$ROOT_DIR/scripts/fuzz.sh" --run-only || status=1

# The Debian package of the programs built in build/: made, checked by lintian and the validators,
# installed, started, purged.
check_package() {
  "$ROOT_DIR/scripts/package.sh" "$BUILD_DIR" >/dev/null && "$ROOT_DIR/scripts/check-package.sh" "$BUILD_DIR"/zandrel_*.deb
}
phase "package: made from build/ and checked" check_package || status=1

exit $status
