#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the headless tests, the display tests under
# Xvfb, the real-input tests (the programs clicked and keyed through the X server), then the headless tests again in an AddressSanitizer + UndefinedBehaviorSanitizer build in random order,
# the real program built with those sanitizers and closed during a folder import, the engine's threaded
# tests under ThreadSanitizer, and finally each fuzz target briefly (scripts/fuzz.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_missing_packages
configure_and_build "$BUILD_DIR"

# Tests never reach the network: no proxy from the environment.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export WEBKIT_DISABLE_COMPOSITING_MODE=1

jobs=$(nproc)
status=0
(cd "$BUILD_DIR" && ctest --output-on-failure -LE "gui|input" -j "$jobs") || status=1
if (cd "$BUILD_DIR" && ctest -N -L gui | grep -q 'Total Tests: [1-9]'); then
  (cd "$BUILD_DIR" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L gui) || status=1
fi
# The real-input tests: the built programs driven through the X server of their own display, with a window
# manager (openbox) that the tests start and end themselves.
if (cd "$BUILD_DIR" && ctest -N -L input | grep -q 'Total Tests: [1-9]'); then
  (cd "$BUILD_DIR" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L input) || status=1
fi

ASAN_DIR=${ASAN_BUILD_DIR:-$ROOT_DIR/build-asan}
configure_and_build "$ASAN_DIR" -DZANDREL_SANITIZE=ON -DZANDREL_GUI=OFF -DZANDREL_BENCH=OFF -DZANDREL_FUZZ=OFF
export GTEST_SHUFFLE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$ASAN_DIR" && ctest --output-on-failure -LE "gui|input" -j "$jobs") || status=1

# The real program under the same sanitizers, closed by SIGTERM during a folder import: only the program is
# built that way; the real-input test that drives it is the one built above. Leaks of the toolkit's own
# libraries are not the program's (tests/lsan_gui.supp).
ASAN_GUI_DIR=${ASAN_GUI_BUILD_DIR:-$ROOT_DIR/build-asan-gui}
cmake -S "$ROOT_DIR" -B "$ASAN_GUI_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_SANITIZE=ON -DZANDREL_GUI=ON \
  -DZANDREL_BENCH=OFF -DZANDREL_FUZZ=OFF
cmake --build "$ASAN_GUI_DIR" --parallel "$jobs" --target zandrel3
ZANDREL3_PROGRAM="$ASAN_GUI_DIR/ui/zandrel3" LSAN_OPTIONS="suppressions=$ROOT_DIR/tests/lsan_gui.supp" \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/tests/ui/ui_input_tests" --gtest_filter='Zandrel3Close.*' ||
  status=1

# The engine's threads (pool, scheduler, transfers) under ThreadSanitizer: only that test program is built.
TSAN_DIR=${TSAN_BUILD_DIR:-$ROOT_DIR/build-tsan}
cmake -S "$ROOT_DIR" -B "$TSAN_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_TSAN=ON -DZANDREL_GUI=OFF \
  -DZANDREL_BENCH=OFF -DZANDREL_FUZZ=OFF
cmake --build "$TSAN_DIR" --parallel "$jobs" --target engine_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$ROOT_DIR/tests/tsan.supp" "$TSAN_DIR/tests/engine/engine_tests" \
  --gtest_filter='ThreadPool*:ByteBudget*:Scheduler*:Download*:EngineTest*' || status=1

# The libFuzzer targets, built with clang, each for a short run on its seeds from tests/data.
"$ROOT_DIR/scripts/fuzz.sh" || status=1

# The Debian package: built, checked by lintian and the validators, installed, started, purged.
"$ROOT_DIR/scripts/check-package.sh" || status=1

exit $status
