#!/usr/bin/env bash
# Installs, on Debian 12 or 13, whatever is missing: with "play", what building
# and playing need; with "test" (the default), what the tests need as well.
# Usage: scripts/install-deps.sh [play|test]
set -euo pipefail
purpose=${1:-test}

# Building: the compiler, CMake, Qt's development files, GoogleTest and X11's.
# Playing: the faces that fit a cell, Qt's Russian texts and its Wayland plugin.
play=(
    g++ cmake make pkgconf
    qt6-base-dev libgtest-dev libx11-dev libxtst-dev
    qt6-translations-l10n fonts-dejavu-core fonts-liberation qt6-wayland
)
# Testing: desktops of the tests' own (X servers, window managers, a Wayland
# compositor, Orca and speech; the harness that drives them speaks to browsers too),
# the packagers' tools and a second Debian root.
test=(
    xvfb xdotool x11-utils x11-xserver-utils python3 python3-pil python3-websocket
    openbox fluxbox mutter xwayland
    desktop-file-utils appstream dpkg-dev file cpio
    dbus dbus-x11 at-spi2-core python3-pyatspi strace valgrind debootstrap
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng libglib2.0-bin dconf-gsettings-backend
)
# And on Debian 12, which makes them, the Windows build with Wine and the web build
# with a headless browser.
if [ "$(. /etc/os-release && echo "$VERSION_ID")" = 12 ]; then
    test+=(
        g++-mingw-w64-x86-64-posix perl xz-utils wine wine64 fonts-wine nsis python3-pefile
        emscripten chromium
    )
fi
# The packagers' checkers, without what they recommend (a keyring, a mail
# client's worth of Perl): the tests use the checkers alone.
checkers=(lintian devscripts rpm rpmlint appstream-compose)
case $purpose in
    play) packages=("${play[@]}"); checkers=() ;;
    test) packages=("${play[@]}" "${test[@]}") ;;
    *) echo "usage: $0 [play|test]" >&2; exit 2 ;;
esac

missing() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
    done
}
missing_packages=($(missing "${packages[@]}"))
missing_checkers=($(missing "${checkers[@]}"))
[ ${#missing_packages[@]} -eq 0 ] && [ ${#missing_checkers[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
install() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"; }
echo "Installing: ${missing_packages[*]} ${missing_checkers[*]}"
"${as_root[@]}" apt-get update
[ ${#missing_packages[@]} -eq 0 ] || install "${missing_packages[@]}"
[ ${#missing_checkers[@]} -eq 0 ] || install --no-install-recommends "${missing_checkers[@]}"
# Font packages that update their folders after fontconfig's trigger has run
# (xfonts-base, for Xvfb) leave a stale cache, which the first program to use
# fonts would then rewrite.
"${as_root[@]}" fc-cache
