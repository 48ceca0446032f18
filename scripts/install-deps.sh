#!/usr/bin/env bash
# Installs, on Debian 12 or 13, whatever is missing: with "play", what building
# and playing need; with "test" (the default), what the tests need as well; with
# "early", the part of that which the test command's builds beside the tests
# need, so that they can start while the rest is installed.
# Usage: scripts/install-deps.sh [play|early|test]
set -euo pipefail
purpose=${1:-test}

# Building: the compiler, CMake, Qt's development files, GoogleTest and X11's.
# Playing: the faces that fit a cell, Qt's Russian texts and its Wayland plugin.
play=(
    g++ cmake make pkgconf
    qt6-base-dev libgtest-dev libx11-dev
    qt6-translations-l10n fonts-dejavu-core fonts-liberation qt6-wayland
)
# What the builds beside the tests need: debootstrap for the other release's root
# and, on Debian 12, which makes them, MinGW-w64 and Emscripten for the Windows and
# web builds, with what unpacking Debian's source of Qt, packing the game (NSIS,
# and msitools with its wixl for the Windows Installer package), cutting the
# page's face and drawing its icons take.
early=(debootstrap dpkg-dev python3)
# Testing: desktops of the tests' own (X servers, window managers, a Wayland
# compositor, Orca with the pgrep it finds another Orca by, speech, and BRLTTY
# for a braille display, which Orca and the harness reach through BrlAPI; the
# harness that drives them speaks to browsers too), the browsers, the packagers'
# tools, and Wine: on Debian 12 for the Windows build's own tests, on Debian 13
# (Wine 10) for its look under a theme and its UI Automation.
test=(
    libxtst-dev xvfb xfonts-base xdotool x11-utils x11-xserver-utils python3-pil python3-websocket
    openbox fluxbox mutter xwayland
    desktop-file-utils appstream file cpio netbase
    dbus dbus-x11 at-spi2-core python3-pyatspi strace valgrind
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng libglib2.0-bin dconf-gsettings-backend procps
    brltty python3-brlapi
)
# The browsers, in which each release's Orca reads the page, and Wine; on Debian
# 12, which makes them, what the Windows and web builds need.
test+=(chromium firefox-esr webkit2gtk-driver wine wine64 fonts-wine)
if [ "$(. /etc/os-release && echo "$VERSION_ID")" = 12 ]; then
    # python3-munkres settles fontTools' choice of it or SciPy, which would bring
    # Pythran with a compiler, Boost's headers and BLAS for nothing the cut needs.
    early+=(g++-mingw-w64-x86-64-posix perl xz-utils nsis wixl msitools emscripten python3-fonttools python3-munkres
            python3-brotli librsvg2-bin)
    # The web page's checkers: npm to fetch them (where no other node brought its
    # own), Java for the Nu Html Checker, and poppler's tools to read the sheet
    # that the page prints.
    test+=(python3-pefile default-jre-headless poppler-utils)
    command -v npm >/dev/null || test+=(npm)
fi
# The packagers' checkers too.
test+=(lintian devscripts rpm rpmlint appstream-compose)
# The tools alone, without what they recommend (ffmpeg's and GStreamer's
# libraries, a printing system, a mail client's worth of Perl, GnuPG): what a test
# uses is named above. The game's own packages keep theirs, as a player's
# would.
case $purpose in
    play) packages=("${play[@]}"); tools=() ;;
    early) packages=("${play[@]}"); tools=("${early[@]}") ;;
    test) packages=("${play[@]}"); tools=("${early[@]}" "${test[@]}") ;;
    *) echo "usage: $0 [play|early|test]" >&2; exit 2 ;;
esac

missing() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
    done
}
missing_packages=($(missing "${packages[@]}"))
missing_tools=($(missing "${tools[@]}"))
[ ${#missing_packages[@]} -eq 0 ] && [ ${#missing_tools[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
install() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"; }
echo "Installing: ${missing_packages[*]} ${missing_tools[*]}"
"${as_root[@]}" apt-get update
[ ${#missing_packages[@]} -eq 0 ] || install "${missing_packages[@]}"
[ ${#missing_tools[@]} -eq 0 ] || install --no-install-recommends "${missing_tools[@]}"
# Font packages that update their folders after fontconfig's trigger has run
# (xfonts-base, for Xvfb) leave a stale cache, which the first program to use
# fonts would then rewrite.
"${as_root[@]}" fc-cache
# BRLTTY's package starts its system service, for a braille display that the
# machine may not have, at once and at every boot; the tests start one of their
# own. Where it came in just now, for the tests, the machine is left without one
# running, as it was.
if printf '%s\n' "${missing_tools[@]}" | grep -qx brltty; then
    if [ -d /run/systemd/system ]; then
        "${as_root[@]}" systemctl disable --now brltty.service || true
    else
        "${as_root[@]}" update-rc.d brltty disable >/dev/null 2>&1 || true
        "${as_root[@]}" invoke-rc.d brltty stop >/dev/null 2>&1 || true
    fi
fi
