#!/usr/bin/env bash
# Installs the built project into a temporary folder (DESTDIR, under a prefix of its own) and checks what
# an installed program needs: both programs side by side in one bin folder and nothing else there, a desktop
# entry that names the installed program and its icon (valid, where desktop-file-validate is installed),
# the icon in the hicolor theme, and an updater that starts from the installed folder.
# Usage: install_test.sh <build folder>
set -euo pipefail

build_dir=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/zandrel-install-test

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR=$stage cmake --install "$build_dir" --prefix "$prefix" >/dev/null
root=$stage$prefix

expected="bin/updater
bin/zandrel3
share/applications/zandrel3.desktop
share/icons/hicolor/scalable/apps/zandrel3.svg"
installed=$(cd "$stage" && find . -type f | sed "s#^\./${prefix#/}/##" | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the expected ones:
$installed"

for program in zandrel3 updater; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is not executable"
  if ldd "$root/bin/$program" | grep -q "not found"; then
    fail "bin/$program needs a library that is not there"
  fi
done

entry=$root/share/applications/zandrel3.desktop
grep -qxF "Exec=\"$prefix/bin/zandrel3\" %u" "$entry" || fail "the desktop entry does not start the installed program"
grep -qxF "Icon=zandrel3" "$entry" || fail "the desktop entry does not name the program's icon"
grep -q "<svg" "$root/share/icons/hicolor/scalable/apps/zandrel3.svg" || fail "the icon is not an SVG picture"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
else
  echo "desktop-file-validate is not installed: the desktop entry's syntax is not checked"
fi

# A registration switch makes the updater end at once with success: it starts from the installed folder.
"$root/bin/updater" /Regserver || fail "the installed updater does not start"
echo "installed into $prefix: both programs, the desktop entry and the icon"
