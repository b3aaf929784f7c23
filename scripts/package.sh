#!/usr/bin/env bash
# Builds the Debian package "zandrel" (CPack's DEB generator) in its own build folder: only the two
# programs and the files installed beside them are built, stripped, with the dependencies that
# dpkg-shlibdeps finds in the programs, and with Debian's hardening flags (dpkg-buildflags with every
# hardening feature: fortified functions, stack protector, format checks, read-only relocations bound at
# start). Test builds keep their own, faster flags.
# Usage: scripts/package.sh [output folder]   (default: build-package; the package is
#        <output folder>/zandrel_<version>-1_<architecture>.deb)
# PACKAGE_JOBS sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

PACKAGE_DIR=$(realpath -m "${1:-$ROOT_DIR/build-package}")
install_missing_packages
# CMake does not read CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compilers'. Given on
# the command line, they replace what an earlier configure of the folder kept.
buildflag() { (cd "$ROOT_DIR" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
CPPFLAGS_HARDENED=$(buildflag CPPFLAGS)
LDFLAGS_HARDENED=$(buildflag LDFLAGS)
# No tests or benchmarks are needed, and installing must not build them (CPack installs first).
configure "$PACKAGE_DIR" -DZANDREL_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_C_FLAGS="$CPPFLAGS_HARDENED $(buildflag CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS_HARDENED $(buildflag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS_HARDENED" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS_HARDENED"
cmake --build "$PACKAGE_DIR" --parallel "${PACKAGE_JOBS:-$(nproc)}" \
  --target zandrel3 updater zandrel_install_files zandrel_changelog
rm -f "$PACKAGE_DIR"/zandrel_*.deb
(cd "$PACKAGE_DIR" && cpack -G DEB)
ls "$PACKAGE_DIR"/zandrel_*.deb
