#!/usr/bin/env bash
# Makes the Wine prefix in which the Windows build is tested, once: Wine's own
# set-up, with Wine's Tahoma and the like, which "MS Shell Dlg" maps to, in its
# fonts. A prefix made whole before is kept.
# Usage: scripts/wine-prefix.sh FOLDER
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/.complete" ] && exit 0
rm -rf "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
WINEPREFIX=$prefix wineserver -w
# Debian's Wine keeps its server's folder in the temporary folder, under the name
# that it writes into the prefix, past the server's end.
folder=$(cat "$prefix/wineserver" 2>/dev/null || true)
[[ ! $folder =~ ^wine-[A-Za-z0-9]+$ ]] || rm -rf "${TMPDIR:-/tmp}/$folder"
cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
touch "$prefix/.complete"
