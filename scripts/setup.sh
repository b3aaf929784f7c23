#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs the Debian packages that are missing, then configures
# and builds the project (all of it, or the targets asked for). Sourced, not run: it leaves BUILD_DIR set
# for the caller.
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}

PACKAGES=(
  cmake g++ make pkg-config git
  libcurl4-openssl-dev libxml2-dev libsqlite3-dev zlib1g-dev libminizip-dev
  libboost-dev libsodium-dev libfmt-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev openssl
  clang libclang-rt-14-dev
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.0-dev
  xvfb xauth dbus-x11 at-spi2-core
  openbox trayer libxtst-dev desktop-file-utils
  librsvg2-bin dpkg-dev lintian appstream
  libsecret-1-dev gnome-keyring
)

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

# configure <build folder> [cmake arguments...]
configure() {
  local build_dir=$1
  shift
  cmake -S "$ROOT_DIR" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# configure_and_build <build folder> [cmake arguments...]: configures, then builds every target (tests and
# benchmarks included).
configure_and_build() {
  configure "$@"
  cmake --build "$1" --parallel "$(nproc)"
}
