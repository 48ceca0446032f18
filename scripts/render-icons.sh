#!/usr/bin/env bash
# Renders the icon's SVG into the bitmaps kept beside it: the 64x64 PNG that is
# installed, and the 48x48 XPM that the window shows (compiled in: Qt reads an XPM
# array without probing its image-format plugins at start). Needs imagemagick.
set -euo pipefail
cd "$(dirname "$0")/../data"
svg=io.github.zorivek.Zorivek.svg
convert -background none "$svg" -resize 64x64 -depth 8 zorivek.png
convert -background none "$svg" -resize 48x48 -colors 24 xpm:- |
    sed 's/^static const char \*[a-z_]*\[\]/static const char* const zorivek_icon[]/' >zorivek_icon.xpm
