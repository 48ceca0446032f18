#!/usr/bin/env bash
# Installs into a scratch DESTDIR, then checks that the installed game starts and that
# everything the launcher and the metainfo name is where they say.
set -euo pipefail
build=$1
id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
[ -f "$desktop" ] || fail "no launcher at $desktop"
[ -f "$metainfo" ] || fail "no metainfo at $metainfo"

exec_name=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$usr/bin/$exec_name" ] || fail "launcher runs $exec_name, not installed in bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
[ -f "$usr/share/icons/hicolor/64x64/apps/$icon.png" ] || fail "no 64x64 icon $icon"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$usr/share/applications/$launchable" ] || fail "metainfo launches $launchable, not installed"
binary=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo")
[ -x "$usr/bin/$binary" ] || fail "metainfo provides $binary, not installed"
grep -q '<release version="1.0.0.0"' "$metainfo" || fail "metainfo names no release 1.0.0.0"
grep -q '^License: Expat' "$usr/share/doc/zorivek/copyright" || fail "no licence installed"
zcat "$usr/share/man/man1/zorivek.1.gz" | grep -q '^\.SH FILES' || fail "no manual page installed"

# The loader looks for libraries only where the system keeps them: a search path
# would send it through /usr/bin and /usr/lib, or the built game through the
# folder it is started from.
for program in "$usr/bin/zorivek" "$build/desktop/zorivek"; do
    path=$(readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)' || true)
    [ -z "$path" ] || fail "$program carries a library search path: $path"
done

# Still running after two seconds means it reached its event loop.
status=0
QT_QPA_PLATFORM=offscreen timeout 2 "$usr/bin/zorivek" >/dev/null 2>&1 || status=$?
[ "$status" = 124 ] || fail "the installed game ended with status $status"
echo "installed files are in place"
