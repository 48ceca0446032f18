#!/usr/bin/env bash
# Builds the game into build/ (or the folder given). The build itself is hardened
# and treats warnings as errors, whichever way it is made; further arguments go to
# CMake; ZORIVEK_BUILD_TARGETS, where set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" --parallel "$(nproc)" ${ZORIVEK_BUILD_TARGETS:+--target $ZORIVEK_BUILD_TARGETS}
