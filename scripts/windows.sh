#!/usr/bin/env bash
# The game for Windows x86-64, built on Debian 12 and tested under Wine:
#   1. Qt 6.4.2 cross-built from Debian's own source package, once, into a cache
#      outside the tree ($ZORIVEK_CACHE, else ~/.cache/zorivek) that later runs reuse;
#   2. the game and its Qt Test programs against it, in build-windows;
#   3. a portable zip, an installer and a Windows Installer package, in
#      build-windows/dist;
#   4. with "test": every test of the build under Wine: the Qt Test programs, the
#      play-through that the Linux build passes, its look under Wine's theme, and
#      the version, the installer and the package.
#      This needs the Linux build in build/ (scripts/build.sh build) for its helper.
# With "qt", only step 1. (On Debian 13, CTest's windows_ tests take the build
# to Wine 10: tests/CMakeLists.txt.)
# Usage: scripts/windows.sh [test|qt]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${ZORIVEK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorivek}
# Qt's Windows plugin, patched so that it probes no GPU for a window that is not
# OpenGL's. It and Qt Widgets are built with more of their headers precompiled.
# HarfBuzz, within Qt, built as one unit; platform support that nothing here uses
# left out.
qt_patches=("$root/scripts/qt-windows-no-gpu-probe.patch" "$root/scripts/qt-windows-plugin-pch.patch"
            "$root/scripts/qt-widgets-private-pch.patch" "$root/scripts/qt-harfbuzz-one-unit.patch"
            "$root/scripts/qt-unused-platform-support.patch")
. "$root/scripts/qt-left-out.sh"
out=$root/build-windows
toolchain=$root/cmake/mingw-w64-x86_64.cmake
host_cmake=/usr/lib/x86_64-linux-gnu/cmake
jobs=$(nproc)
# The versions as the build states them: "1.00" for people, 1.0.0.0 for Windows.
version=$(sed -n 's/^set(ZORIVEK_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
version_quad=$(sed -n 's/^project(zorivek VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

# Qt's code generators for the cross-build are the host's own, which must be the
# 6.4.2 it builds: Debian 12's.
if [ "$(. /etc/os-release && echo "$VERSION_ID")" != 12 ]; then
    echo "The Windows build is made on Debian 12; elsewhere run it in a Debian 12 root:" >&2
    echo "  scripts/other-release.sh 12 bash -c 'scripts/install-deps.sh && scripts/build.sh && scripts/windows.sh'" >&2
    exit 1
fi

build_qt() {
    [ -f "$qt/.complete" ] && return
    echo "Building Qt 6.4.2 for Windows into $qt (once)"
    local work qt_patch
    work=$(mktemp -d)
    # Its gigabytes go on every way out, a failed or stopped build's too.
    trap 'rm -rf "$work"' EXIT
    "$root/scripts/qt-source.sh" "$work/src"
    for qt_patch in "${qt_patches[@]}"; do
        patch -d "$work/src" -p1 --quiet <"$qt_patch"
    done
    mkdir "$work/build"
    # Debian's tarball leaves out SQLite, wintab and iaccessible2: no SQL, tablets or
    # Direct2D, and no DirectWrite 3, which 6.4 compiles only with Direct2D.
    # Optimised for size: smaller DLLs to map at each start, and a shorter build.
    (cd "$work/build" && "$work/src/configure" -prefix "$qt" -release -optimize-size -shared -opensource -confirm-license \
        -nomake examples -nomake tests -qt-host-path /usr \
        -qt-zlib -qt-libpng -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion \
        -no-zstd -no-icu -no-opengl "${qt_left_out[@]}" \
        -no-feature-tabletevent -no-feature-direct2d -no-feature-directwrite3 \
        -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
        -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF >"$work/configure.log" 2>&1) ||
        { tail -40 "$work/configure.log"; exit 1; }
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
    cmake --install "$work/build" >/dev/null
    cp "$work/src/LICENSES/LGPL-3.0-only.txt" "$work/src/LICENSES/GPL-3.0-only.txt" "$qt/"
    # The offscreen platform on Windows reads faces from the prefix alone.
    mkdir -p "$qt/lib/fonts"
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/truetype/liberation/LiberationSans*.ttf \
        /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf \
        "$qt/lib/fonts/"
    # What the tests of the build load, as the game loads it from beside itself.
    mkdir -p "$qt/translations"
    cp /usr/share/qt6/translations/qtbase_ru.qm "$qt/translations/"
    rm -rf "$work"
    trap - EXIT
    touch "$qt/.complete"
    echo "Qt for Windows built in $SECONDS s"
}

# The Qt is kept per patch and per the way it is built: a change to either builds a
# Qt of its own.
qt=$cache/qt-6.4.2-mingw-w64-posix-$( (cat "${qt_patches[@]}"; declare -p qt_left_out; declare -f build_qt) |
    sha256sum | cut -c1-12)

build_game() {
    # A build folder made against another Qt would go on using that one.
    grep -qsx "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$out/CMakeCache.txt" || rm -rf "$out"
    cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
        -DZORIVEK_WERROR=ON -DZORIVEK_BENCHMARKS=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
    cmake --build "$out" --parallel "$jobs"
}

# The program with what it needs beside it: the Qt and C++ runtime DLLs (Qt linked
# dynamically, so that a user may replace them), the platform and style plugins,
# Qt's Russian texts, the cells' face, and the licences.
stage() {
    local stage=$1
    rm -rf "$stage"
    mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/fonts"
    # strip dates each program's header: with the zip's date, two builds stage the
    # same files.
    local strip=(env SOURCE_DATE_EPOCH=1797552000 x86_64-w64-mingw32-strip)
    "${strip[@]}" -o "$stage/zorivek.exe" "$out/zorivek.exe"
    # The DLLs without their debug sections, which Windows maps with the code.
    strip+=(--strip-debug)
    for dll in "$qt"/bin/Qt6{Core,Gui,Widgets}.dll /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll \
        /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
        "${strip[@]}" -o "$stage/$(basename "$dll")" "$dll"
    done
    "${strip[@]}" -o "$stage/platforms/qwindows.dll" "$qt/plugins/platforms/qwindows.dll"
    "${strip[@]}" -o "$stage/styles/qwindowsvistastyle.dll" "$qt/plugins/styles/qwindowsvistastyle.dll"
    cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
    # The face that fits a cell, which Windows lacks where its "MS Sans Serif" has
    # no Cyrillic.
    cp /usr/share/fonts/truetype/liberation/LiberationSansNarrow-{Regular,Bold}.ttf "$stage/fonts/"
    printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' >"$stage/qt.conf"
    sed 's/$/\r/' data/copyright >"$stage/LICENSE.txt"
    for licence in LGPL-3.0-only GPL-3.0-only; do
        sed 's/$/\r/' "$qt/$licence.txt" >"$stage/Qt-$licence.txt"
    done
    sed 's/$/\r/' /usr/share/doc/fonts-liberation/copyright >"$stage/fonts/Liberation-licence.txt"
    sed 's/$/\r/' /usr/share/common-licenses/GPL-2 >"$stage/fonts/GPL-2.txt"
}

package() {
    local dist=$out/dist name=zorivek-$version-windows-x64
    rm -rf "$dist"
    mkdir -p "$dist"
    stage "$dist/$name"
    (cd "$dist" && /usr/bin/python3 -c '
import os, sys, zipfile
# Every entry dated alike, so that two builds give the same zip.
name = sys.argv[1]
with zipfile.ZipFile(name + ".zip", "w", zipfile.ZIP_DEFLATED) as archive:
    for folder, _, files in sorted(os.walk(name)):
        for file in sorted(files):
            path = os.path.join(folder, file)
            info = zipfile.ZipInfo(path, (2026, 12, 18, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, open(path, "rb").read())
' "$name")
    # The uninstaller removes the installed files by name, folders last.
    (cd "$dist/$name" && {
        find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|    Delete "$INSTDIR\\&"|'
        find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|    RMDir "$INSTDIR\\&"|'
    }) >"$dist/files.nsh"
    makensis -V2 -DSTAGE="$dist/$name" -DFILES="$dist/files.nsh" -DICON="$root/data/windows/zorivek.ico" \
        -DOUT="$dist/$name-setup.exe" -DVERSION="$version" -DVERSION_QUAD="$version_quad" \
        "$root/data/windows/zorivek.nsi"
    # For Group Policy and management tools, from the same folder.
    /usr/bin/python3 "$root/scripts/windows-msi.py" "$dist/$name" "$version_quad" "$root/data/windows/zorivek.ico" \
        "$dist/$name.msi"
}

build_qt
[ "${1:-}" = qt ] && exit 0
build_game
package
if [ "${1:-}" = test ]; then
    export ZORIVEK_WINEPREFIX=$out/wine
    "$root/scripts/wine-prefix.sh" "$ZORIVEK_WINEPREFIX"
    # Where the test programs of the build find Qt's and the compiler's DLLs.
    export WINEPATH
    WINEPATH=$(for folder in "$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib; do
        WINEPREFIX=$ZORIVEK_WINEPREFIX winepath -w "$folder" 2>/dev/null
    done | paste -sd ';')
    ctest --test-dir "$out" --output-on-failure --parallel "$jobs"
    # One prefix, and Wine's server in it, serves one desktop at a time: the tests'
    # server goes before the desktops' own starts.
    WINEPREFIX=$ZORIVEK_WINEPREFIX wineserver -w
    dist=$out/dist/zorivek-$version-windows-x64
    close=$root/build/tests/close_window
    /usr/bin/python3 -B -m tests.desktop.play_test "$dist/zorivek.exe" "$close" openbox "$ZORIVEK_WINEPREFIX"
    /usr/bin/python3 -B -m tests.windows.look_test "$dist/zorivek.exe" "$ZORIVEK_WINEPREFIX"
    /usr/bin/python3 -B -m tests.windows.windows_test "$dist/zorivek.exe" "$dist-setup.exe" "$dist.msi" \
        "$ZORIVEK_WINEPREFIX" "$close"
fi
echo "Windows build done in $SECONDS s"
