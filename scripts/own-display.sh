#!/usr/bin/env bash
# own-display.sh <program> [arguments...]: runs the program on an X display of its own, a fresh Xvfb
# (1280x1024, 24 bits) on the first free display number, ended with the program. CTest starts every display
# and real-input test through it (the test programs' CROSSCOMPILING_EMULATOR), so that those tests run in
# parallel (ctest -j) without sharing a screen, a window manager or the focus. Listing the tests needs no
# display. Exits with the program's status.
set -euo pipefail

for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the descriptor once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 200); do
  if [ -s "$work/display" ] && grep -q . "$work/display"; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
display=$(head -1 "$work/display")
if [ -z "$display" ]; then
  echo "own-display.sh: Xvfb gave no display number" >&2
  exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit $status
