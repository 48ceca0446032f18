#!/usr/bin/env bash
# Two builds of this tree in two folders, with the same SOURCE_DATE_EPOCH, give
# the same Debian package, byte for byte: the build under test, and one more made
# here in a folder of another depth and name length, so that no path can hide.
# Usage: reproducible_test.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date -d 2026-12-18 +%s)
second=$work/second/build-folder
# Configured as the build under test was, whatever the environment holds now;
# only what the package holds, and CPack builds nothing more.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
ZORIVEK_BUILD_TARGETS="zorivek compressed_docs" bash "$source_dir/scripts/build.sh" "$second" \
    -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" -DCMAKE_CXX_FLAGS="$(cached CMAKE_CXX_FLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(cached CMAKE_EXE_LINKER_FLAGS)" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the build in $second failed"; }
packages=()
for folder in "$build_dir" "$second"; do
    out=$work/package-${#packages[@]}
    (cd "$folder" && cpack -G DEB -B "$out" >/dev/null 2>&1)
    packages+=("$(ls "$out"/zorivek_*.deb)")
done
if ! cmp "${packages[@]}"; then
    for package in "${packages[@]}"; do
        dpkg-deb -c "$package" >"$package.list"
        dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/bin/zorivek | sha256sum
    done
    diff "${packages[0]}.list" "${packages[1]}.list" >&2 || true
    fail "the two builds give different packages"
fi
echo "two builds in two folders give the same package: $(sha256sum <"${packages[0]}" | cut -c1-16)"
