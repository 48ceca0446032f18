#!/usr/bin/env bash
# Builds the game into build/ (or the folder given), warnings treated as errors,
# with Debian's build flags hardened throughout, as Debian builds its packages:
# the program the tests run is the one that is shipped. Further arguments go to
# CMake; ZORIVEK_BUILD_TARGETS, where set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS: they go in with the compiler's own. Paths in the debug
# information are the source's and the build folder's relative ones, so that a
# build in another folder gives the same program.
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$(realpath -m "$dir")=."
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIVEK_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@"
cmake --build "$dir" --parallel "$(nproc)" ${ZORIVEK_BUILD_TARGETS:+--target $ZORIVEK_BUILD_TARGETS}
