#!/usr/bin/env bash
# Builds the Debian package and checks its version, its dependencies and its files.
set -euo pipefail
build=$1
id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/zorivek_*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.0.0 ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 fonts-liberation qt6-wayland; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/zorivek ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
    grep -q " $path\$" <<<"$files" || fail "package lacks $path"
done
echo "package $(basename "$deb") is sound"
