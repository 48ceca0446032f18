#!/usr/bin/env bash
# Builds the game into build/ (or the folder given). The build itself is hardened
# whichever way it is made; here it also treats warnings as errors, and its tests
# run on Debian's own Python, whose modules the test packages install. Further
# arguments go to CMake (the kinds of tests to build, say: scripts/test.sh);
# ZORIVEK_BUILD_TARGETS, where set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIVEK_WERROR=ON -DPython3_EXECUTABLE=/usr/bin/python3 "$@"
cmake --build "$dir" --parallel "$(nproc)" ${ZORIVEK_BUILD_TARGETS:+--target $ZORIVEK_BUILD_TARGETS}
