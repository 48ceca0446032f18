#!/usr/bin/env bash
# Two builds of this tree in two folders, with the same SOURCE_DATE_EPOCH, give
# the same Debian package, byte for byte.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date -d 2026-12-18 +%s)
# Folders of different depths and name lengths, so that no path can hide.
packages=()
for folder in "$work/a" "$work/second/build-folder"; do
    # Only what the package holds, and CPack builds nothing more.
    ZORIVEK_BUILD_TARGETS="zorivek compressed_docs" bash "$source_dir/scripts/build.sh" "$folder" \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; fail "the build in $folder failed"; }
    (cd "$folder" && cpack -G DEB -B "$folder/package" >/dev/null 2>&1)
    packages+=("$(ls "$folder"/package/zorivek_*.deb)")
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
