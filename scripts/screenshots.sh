#!/usr/bin/env bash
# Makes the README's pictures from the real game: docs/screenshots/window.png (the
# window, entries 1, 5 and 6 solved) and docs/screenshots/dialog.png (clue 3's
# dialog over it, a reply half typed), on openbox in a private Xvfb, shrunk
# losslessly by optipng. Needs the game built first (scripts/build.sh) and the
# tests' desktop packages (scripts/install-deps.sh test, or the few named below).
# With --web SITE (scripts/web.sh makes build-web/site), the page on a phone's
# screen as well, in headless Chromium: docs/screenshots/phone.png.
# Usage: scripts/screenshots.sh [--web SITE]
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
game=build/desktop/zorivek

site=
if [ "${1:-}" = --web ]; then
    site=${2:?usage: $0 [--web SITE]}
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--web SITE]" >&2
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
/usr/bin/python3 -B -m tests.screenshots "$game" "$out" ${site:+"$site"}
pictures=("$out"/window.png "$out"/dialog.png)
[ -z "$site" ] || pictures+=("$out"/phone.png)
# Lossless: the same pixels in fewer bytes, and no time or text chunks, so that the
# same screen gives the same file.
optipng -quiet -o7 -strip all "${pictures[@]}"
ls -l "${pictures[@]}"
