#!/usr/bin/env bash
# Installs, on Debian 12, whatever building, playing and testing need and is missing.
set -euo pipefail

packages=(
    g++ cmake make pkgconf
    qt6-base-dev qt6-translations-l10n libgtest-dev libx11-dev libxtst-dev
    fonts-dejavu-core fonts-liberation
    qt6-wayland
    xvfb xdotool x11-utils x11-xserver-utils python3 python3-pil openbox mutter xwayland
    desktop-file-utils appstream dpkg-dev file
    dbus dbus-x11 at-spi2-core python3-pyatspi strace valgrind
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
# Font packages that update their folders after fontconfig's trigger has run
# (xfonts-base, for Xvfb) leave a stale cache, which the first program to use
# fonts would then rewrite.
"${as_root[@]}" fc-cache
