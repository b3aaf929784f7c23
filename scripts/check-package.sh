#!/usr/bin/env bash
# Checks the Debian package the way a user's system meets it: lintian finds no error, the desktop entry
# and the AppStream metainfo are valid, the programs carry Debian's hardening, `apt-get install ./zandrel_*.deb` installs it, the installed
# zandrel3 answers --version and starts its window under Xvfb (with a HOME of its own), and
# `apt-get purge` takes every file of the package away again.
# Usage: scripts/check-package.sh [package.deb]   (default: builds one with scripts/package.sh)
# Installing needs root (or sudo), as on a throwaway CI machine: the package is purged at the end, also
# when a copy of it was installed before the check.
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
  echo "check-package: FAIL: $*" >&2
  exit 1
}

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  "$ROOT_DIR/scripts/package.sh" >/dev/null
  deb=$(ls "$ROOT_DIR"/build-package/zandrel_*.deb)
fi
[ -f "$deb" ] || fail "no package at $deb"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  # A program still running after a failure is ended before its HOME goes.
  if [ -n "$xvfb_pid" ] && [ -f "$work/pid" ]; then
    kill -KILL "$(cat "$work/pid")" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== lintian"
# Errors fail the check; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

echo "== desktop entry and AppStream metainfo"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.example.zandrel.zandrel3.desktop" || fail "the desktop entry is not valid"
# --no-net: the screenshots and the home page are on the publisher's site, which a build machine may not
# reach; everything else is checked.
appstreamcli validate --pedantic --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml ||
  fail "the AppStream metainfo is not valid"

echo "== hardening"
# What Debian's hardening flags leave in a program: read-only relocations bound at start, fortified C
# library calls and the stack protector's check.
# (readelf's output is read whole first: grep -q ending a pipe early would fail it under pipefail.)
for program in zandrel3 zandrel3-updater; do
  binary="$work/root/usr/bin/$program"
  headers=$(readelf -lW "$binary")
  dynamic=$(readelf -dW "$binary")
  symbols=$(readelf -sW --dyn-syms "$binary")
  grep -q GNU_RELRO <<<"$headers" || fail "$program has no read-only relocations"
  grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "$program does not bind its symbols at start"
  grep -q '__[a-z_]*_chk@' <<<"$symbols" || fail "$program calls no fortified function"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
done

echo "== install"
# The package's files, as dpkg lists them (folders left out: the shared ones stay).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' | sort >"$work/files"
previous=$(dpkg-query -W -f='${Status} ${Version}' zandrel 2>/dev/null | grep '^install ok installed' || true)
[ -z "$previous" ] || echo "zandrel was installed before ($previous): it is removed for the check"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$deb" || fail "apt-get install failed"
expected="zandrel3 $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" zandrel3 --version) || fail "zandrel3 --version failed"
[ "$version" = "$expected" ] || fail "zandrel3 --version printed '$version', not '$expected'"
[ "$(command -v zandrel3)" = /usr/bin/zandrel3 ] || fail "zandrel3 is not the installed /usr/bin/zandrel3"
zandrel3-updater --version >/dev/null || fail "zandrel3-updater --version failed"
for page in zandrel3 zandrel3-updater; do
  [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "the manual page of $page is not installed"
done
[ -f /usr/share/zandrel/help/index.html ] || fail "the help document is not installed"
# The package manager owns the installation: the updater says so and ends well, changing nothing.
said=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" zandrel3-updater 2>&1) ||
  fail "zandrel3-updater ended with a failure in a package's installation: $said"
grep -q "package manager" <<<"$said" || fail "zandrel3-updater did not point to the package manager: $said"

echo "== the installed program starts under Xvfb"
mkdir -p "$work/home"
# A runtime folder of its own: a zandrel3 of the same user running elsewhere would take the start over.
mkdir -m 700 "$work/run"
report="$work/windows.txt"
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" ZANDREL_WINDOW_REPORT="$report" WEBKIT_DISABLE_COMPOSITING_MODE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'echo $$ >"$1"; exec /usr/bin/zandrel3' sh "$work/pid" \
  >"$work/output.txt" 2>&1 &
xvfb_pid=$!
started=""
for _ in $(seq 1 300); do
  if [ -s "$report" ] && [ -f "$work/home/.local/share/Zandrel/zandrel.db" ]; then
    started=yes
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$started" ] || { cat "$work/output.txt" >&2; fail "the installed program did not show its window"; }
# End the program itself (xvfb-run passes no signal on), like a session that logs out; xvfb-run returns
# its status.
program_pid=$(cat "$work/pid")
kill -TERM "$program_pid"
status=0
wait "$xvfb_pid" || status=$?
xvfb_pid=""
[ "$status" -eq 0 ] || { cat "$work/output.txt" >&2; fail "the installed program ended with status $status"; }

echo "== purge"
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y zandrel || fail "apt-get purge failed"
left=""
while read -r file; do
  if [ -e "$file" ] || [ -L "$file" ]; then left+="$file"$'\n'; fi
done <"$work/files"
[ -z "$left" ] || fail "files of the package are left after purging it:
$left"
if dpkg-query -W zandrel >/dev/null 2>&1 && dpkg-query -W -f='${Status}' zandrel | grep -qv 'not-installed'; then
  fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' zandrel)"
fi
echo "check-package: the package installs, starts and goes away cleanly"
