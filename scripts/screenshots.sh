#!/usr/bin/env bash
# Makes the README's pictures from the real game: docs/screenshots/window.png (the
# window, entries 1, 5 and 6 solved) and docs/screenshots/dialog.png (clue 3's
# dialog over it, a reply half typed), on openbox in a private Xvfb, shrunk
# losslessly by optipng. Needs the game built first (scripts/build.sh) and the
# tests' desktop packages (scripts/install-deps.sh test, or the few named below).
# With --web SITE, the page's picture on a phone's screen as well,
# docs/screenshots/phone.png: not made yet (see the TODO below).
# Usage: scripts/screenshots.sh [--web SITE]
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
game=build/window/zorivek

site=
if [ "${1:-}" = --web ]; then
    site=${2:?usage: $0 [--web SITE]}
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--web SITE]" >&2
    exit 2
fi
# TODO: with --web, the page on a phone's viewport (360x640 CSS pixels at a device
# pixel ratio of 3, as web_test.py emulates it), a few entries solved, into
# $out/phone.png, shrunk with the others below. It comes with the page made of the
# browser's own controls; until then --web only says so.
if [ -n "$site" ]; then
    echo "TODO: the phone picture of $site is not made yet" >&2
    exit 2
fi
[ -x "$game" ] || { echo "no $game: build the game first, scripts/build.sh" >&2; exit 1; }
packages="xvfb xfonts-base openbox xdotool x11-utils x11-xserver-utils dbus python3-pil python3-websocket optipng"
for tool in Xvfb openbox xdotool xwininfo xprop xmodmap dbus-daemon optipng; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install $packages" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL, websocket' 2>/dev/null ||
    { echo "Python's PIL or websocket is missing: apt-get install $packages" >&2; exit 1; }

mkdir -p "$out"
/usr/bin/python3 scripts/screenshots.py "$game" "$out"
# Lossless: the same pixels in fewer bytes, and no time or text chunks, so that the
# same screen gives the same file.
optipng -quiet -o7 -strip all "$out"/window.png "$out"/dialog.png
ls -l "$out"/window.png "$out"/dialog.png
