#!/usr/bin/env bash
# Installs the built project into a temporary folder (DESTDIR, under a prefix of its own) and checks what
# an installed program needs: both programs side by side in one bin folder and nothing else there, a desktop
# entry that names the installed program and its icon (valid, where desktop-file-validate is installed),
# the icons in the hicolor theme, the AppStream metainfo, the manual pages, the help document, and an
# updater that starts from the installed folder, and programs that find their message catalogues where an
# install puts them.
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

expected="bin/zandrel3
bin/zandrel3-updater
share/applications/org.example.zandrel.zandrel3.desktop
share/doc/zandrel/changelog.Debian.gz
share/doc/zandrel/copyright
share/icons/hicolor/128x128/apps/zandrel3.png
share/icons/hicolor/16x16/apps/zandrel3.png
share/icons/hicolor/22x22/apps/zandrel3.png
share/icons/hicolor/24x24/apps/zandrel3.png
share/icons/hicolor/256x256/apps/zandrel3.png
share/icons/hicolor/32x32/apps/zandrel3.png
share/icons/hicolor/48x48/apps/zandrel3.png
share/icons/hicolor/64x64/apps/zandrel3.png
share/icons/hicolor/scalable/apps/zandrel3.svg
share/icons/hicolor/symbolic/apps/zandrel3-symbolic.svg
share/man/man1/zandrel3-updater.1.gz
share/man/man1/zandrel3.1.gz
share/metainfo/org.example.zandrel.zandrel3.metainfo.xml
share/zandrel/help/add-file.html
share/zandrel/help/add-folder.html
share/zandrel/help/add-library-folder.html
share/zandrel/help/add-url.html
share/zandrel/help/channel-banner.html
share/zandrel/help/channel-list.html
share/zandrel/help/channel-properties.html
share/zandrel/help/confirm-channel-deletion.html
share/zandrel/help/confirm-folder-deletion.html
share/zandrel/help/edit-channel-data.html
share/zandrel/help/folder-import.html
share/zandrel/help/headline-page.html
share/zandrel/help/index.html
share/zandrel/help/library-tree.html
share/zandrel/help/main-window.html
share/zandrel/help/preferences.html
share/zandrel/help/schedule.html
share/zandrel/help/ticker.html
share/zandrel/help/updater.html"
installed=$(cd "$stage" && find . -type f | sed "s#^\./${prefix#/}/##" | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the expected ones:
$installed"

for program in zandrel3 zandrel3-updater; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is not executable"
  if ldd "$root/bin/$program" | grep -q "not found"; then
    fail "bin/$program needs a library that is not there"
  fi
done

entry=$root/share/applications/org.example.zandrel.zandrel3.desktop
grep -qxF "Exec=\"$prefix/bin/zandrel3\" %u" "$entry" || fail "the desktop entry does not start the installed program"
grep -qxF "TryExec=$prefix/bin/zandrel3" "$entry" || fail "the desktop entry does not hide itself without the program"
grep -qxF "Icon=zandrel3" "$entry" || fail "the desktop entry does not name the program's icon"
grep -q "<svg" "$root/share/icons/hicolor/scalable/apps/zandrel3.svg" || fail "the icon is not an SVG picture"
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/zandrel3.png
  # The PNG header's width and height (bytes 17-24, big-endian).
  [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "the ${size}x${size} icon is not $size pixels square"
done
for page in zandrel3 zandrel3-updater; do
  gzip -dc "$root/share/man/man1/$page.1.gz" | grep -q "^\.TH" || fail "the manual page of $page is not one"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
else
  echo "desktop-file-validate is not installed: the desktop entry's syntax is not checked"
fi

if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$root/share/metainfo/org.example.zandrel.zandrel3.metainfo.xml" ||
    fail "the AppStream metainfo is not valid"
else
  echo "appstreamcli is not installed: the AppStream metainfo is not checked"
fi

# No catalogue is installed yet. An installed program finds its catalogues where an install puts them
# (bin/../share/locale, whatever the prefix): the updater, started while another update holds its folder's
# lock and without a display, says so on its error output in the language of the catalogue put there
# (the build's pseudo-translation, every text in brackets).
[ ! -e "$root/share/locale" ] || fail "message catalogues were installed, but none are written yet"
pseudo=$build_dir/po/pseudo/de/LC_MESSAGES/zandrel3.mo
if [ -f "$pseudo" ] && locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  mkdir -p "$root/share/locale/de/LC_MESSAGES"
  cp "$pseudo" "$root/share/locale/de/LC_MESSAGES/"
  said=$(flock "$root/bin" env -u DISPLAY -u WAYLAND_DISPLAY -u ZANDREL_LOCALEDIR -u LC_ALL -u LC_MESSAGES \
    LANG=de_DE.UTF-8 LANGUAGE=de "$root/bin/zandrel3-updater" 2>&1 >/dev/null || true)
  case $said in
    "⟦An update is already running."*) ;;
    *) fail "the installed updater did not find the catalogue in $root/share/locale: $said" ;;
  esac
  rm -r "$root/share/locale"
else
  echo "the pseudo-translation or the locale de_DE.UTF-8 is missing: the catalogue lookup is not checked"
fi

# A registration switch makes the updater end at once with success: it starts from the installed folder.
"$root/bin/zandrel3-updater" /Regserver || fail "the installed updater does not start"
echo "installed into $prefix: both programs, the desktop entry, the icons, the metainfo and the manual pages"
