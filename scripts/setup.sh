#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs the Debian packages that are missing, then configures
# and builds the project (all of it, or the targets asked for). Sourced, not run: it leaves BUILD_DIR set
# for the caller.
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}

PACKAGES=(
  cmake g++ make pkg-config git ccache lld
  libcurl4-openssl-dev libxml2-dev libsqlite3-dev zlib1g-dev libminizip-dev
  libboost-dev libsodium-dev libfmt-dev libdw-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev openssl
  clang libclang-rt-14-dev
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  xvfb xauth dbus-x11 at-spi2-core python3-gi gir1.2-atspi-2.0
  openbox trayer libxtst-dev desktop-file-utils weston xwayland xsettingsd
  sqlite3 locales gettext
  librsvg2-bin dpkg-dev lintian appstream
  libsecret-1-dev gnome-keyring
)

# ccache (CMakeLists.txt uses it where it is installed) may reuse the compilations of files that include a
# precompiled header only when it ignores the header's time stamps and the compiler's built-in macros.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# What the test builds compile with: -O1 and line tables only. That compiles in about half the time of
# RelWithDebInfo's -O2 -g, and the sanitizers' reports and the debugger keep their files and lines.
TEST_BUILD_OPTIONS=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

# The locales the tests start the program under besides C (German dates, a Latin-1 character set).
TEST_LOCALES=("de_DE.UTF-8 UTF-8" "de_DE ISO-8859-1")

install_missing_packages() {
  local missing=()
  local p
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# Generates the test locales that are not there yet (uncommenting them in /etc/locale.gen, or adding them).
generate_test_locales() {
  local wanted=() entry name
  for entry in "${TEST_LOCALES[@]}"; do
    name=${entry%% *}
    # locale -a lists "de_DE.utf8" for de_DE.UTF-8 and "de_DE" for de_DE.
    name=${name/.UTF-8/.utf8}
    if ! locale -a 2>/dev/null | grep -qx "$name"; then wanted+=("$entry"); fi
  done
  if [ ${#wanted[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  for entry in "${wanted[@]}"; do
    if grep -qE "^#? *${entry}\$" /etc/locale.gen; then
      $sudo sed -i -E "s/^# *(${entry})\$/\\1/" /etc/locale.gen
    else
      echo "$entry" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  done
  echo "Generating locales: ${wanted[*]}"
  $sudo locale-gen
}

# configure <build folder> [cmake arguments...]
configure() {
  local build_dir=$1
  shift
  cmake -S "$ROOT_DIR" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# configure_and_build <build folder> [cmake arguments...]: configures, then builds every target (the
# benchmarks too where ZANDREL_BENCH is on).
configure_and_build() {
  configure "$@" && cmake --build "$1" --parallel "$(nproc)"
}
