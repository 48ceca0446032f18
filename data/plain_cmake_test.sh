#!/usr/bin/env bash
# A packager's or an IDE's build, with CMake alone and none of the project's
# scripts, gives the program hardened as the shipped one is.
# Usage: plain_cmake_test.sh SOURCE-FOLDER
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zorivek --parallel "$(nproc)" >/dev/null
bash "$(dirname "$0")/check_hardened.sh" "$build/window/zorivek" || { echo "FAIL: a plain CMake build is not hardened" >&2; exit 1; }
echo "a plain CMake build is hardened"
