#!/usr/bin/env bash
# Builds the game into build/ (or the folder given), warnings treated as errors.
# Further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORIVEK_WERROR=ON "$@"
cmake --build "$dir" --parallel "$(nproc)"
