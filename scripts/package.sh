#!/usr/bin/env bash
# Builds the Debian package "zandrel" (CPack's DEB generator) in its own build folder: only the two
# programs and the files installed beside them are built, stripped, with the dependencies that
# dpkg-shlibdeps finds in the programs.
# Usage: scripts/package.sh [output folder]   (default: build-package; the package is
#        <output folder>/zandrel_<version>-1_<architecture>.deb)
# PACKAGE_JOBS sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

PACKAGE_DIR=$(realpath -m "${1:-$ROOT_DIR/build-package}")
install_missing_packages
# No tests or benchmarks are needed, and installing must not build them (CPack installs first).
configure "$PACKAGE_DIR" -DZANDREL_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$PACKAGE_DIR" --parallel "${PACKAGE_JOBS:-$(nproc)}" \
  --target zandrel3 updater zandrel_install_files zandrel_changelog
rm -f "$PACKAGE_DIR"/zandrel_*.deb
(cd "$PACKAGE_DIR" && cpack -G DEB)
ls "$PACKAGE_DIR"/zandrel_*.deb
