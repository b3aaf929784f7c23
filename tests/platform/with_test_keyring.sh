#!/bin/sh
# Runs a command against a keyring of its own: meant to run inside `dbus-run-session`, it starts
# gnome-keyring-daemon's Secret Service on that session bus with a new login keyring (unlocked) in a
# temporary HOME, sets ZANDREL_TEST_KEYRING for the tests that need it, and runs the command.
# Usage: dbus-run-session -- with_test_keyring.sh <command> [arguments...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share"
# The daemon makes the login keyring (the default collection) with the password read from stdin, unlocked,
# and stays on the bus until the session ends. An empty password makes no keyring: storing would then ask,
# through a prompt, to make one.
printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
export ZANDREL_TEST_KEYRING=1
"$@"
