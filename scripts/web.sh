#!/usr/bin/env bash
# The game as a web page, built on Debian 12 and tested in a headless browser:
#   1. Qt 6.4.2 for WebAssembly, built with Debian's emscripten from Debian's own
#      source package, once, into the cache beside the Windows one;
#   2. the game, and the puzzle core's tests, against it, in build-web;
#   3. the page: a folder of static files that any web server serves, in
#      build-web/site;
#   4. with "test": the core's tests as WebAssembly under node, and the page played
#      in Chromium on 127.0.0.1.
# With "qt", only step 1.
# Usage: scripts/web.sh [test|qt]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${ZORIVEK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorivek}
out=$root/build-web
site=$out/site
host_cmake=/usr/lib/x86_64-linux-gnu/cmake
emscripten_toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
jobs=$(nproc)
version=$(sed -n 's/^set(ZORIVEK_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
# emcc's optimiser runs on node with Debian's own modules, wherever node is from.
export NODE_PATH=/usr/share/nodejs
# Qt's WebAssembly plugin, patched so that it embeds the one face it draws with.
# HarfBuzz, within Qt, built as one unit; platform support that nothing here uses
# left out.
qt_patches=("$root/scripts/qt-wasm-one-face.patch" "$root/scripts/qt-harfbuzz-one-unit.patch"
            "$root/scripts/qt-unused-platform-support.patch")
. "$root/scripts/qt-left-out.sh"

# Qt's code generators for it are the host's own, which must be the 6.4.2 it
# builds: Debian 12's.
if [ "$(. /etc/os-release && echo "$VERSION_ID")" != 12 ]; then
    echo "The web build is made on Debian 12; elsewhere run it in a Debian 12 root:" >&2
    echo "  scripts/other-release.sh 12 bash -c 'scripts/install-deps.sh && scripts/web.sh'" >&2
    exit 1
fi

# Qt's CMake finds Emscripten as an emsdk lays it out: a stand-in folder gives it
# Debian's.
export EMSDK=$cache/emsdk-for-debian
mkdir -p "$EMSDK/emscripten"
echo "EMSCRIPTEN_ROOT = 'emscripten'" >"$EMSDK/.emscripten"
ln -sfn /usr/bin/emcc "$EMSDK/emscripten/emcc"
# Objects compiled by clang directly, with the flags that emcc would give it.
launcher=("-DCMAKE_C_COMPILER_LAUNCHER=$root/scripts/emcc-direct.py"
          "-DCMAKE_CXX_COMPILER_LAUNCHER=$root/scripts/emcc-direct.py")

build_qt() {
    [ -f "$qt/.complete" ] && return
    echo "Building Qt 6.4.2 for WebAssembly into $qt (once)"
    local work qt_patch
    work=$(mktemp -d)
    "$root/scripts/qt-source.sh" "$work/src"
    for qt_patch in "${qt_patches[@]}"; do
        patch -d "$work/src" -p1 --quiet <"$qt_patch"
    done
    mkdir "$work/build"
    # Static and single-threaded: a page that needs no cross-origin isolation.
    # OpenGL stays, since Qt draws windows in the browser through WebGL. Optimised
    # for size: less to download, and a shorter build.
    (cd "$work/build" && "$work/src/configure" -prefix "$qt" -platform wasm-emscripten -release -optimize-size -static \
        -opensource -confirm-license -nomake examples -nomake tests -qt-host-path /usr \
        -no-feature-thread -no-feature-testlib "${qt_left_out[@]}" \
        -- -DCMAKE_TOOLCHAIN_FILE="$emscripten_toolchain" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
        "${launcher[@]}" >"$work/configure.log" 2>&1) || { tail -40 "$work/configure.log"; exit 1; }
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
    cmake --install "$work/build" >/dev/null
    cp "$work/src/LICENSES/LGPL-3.0-only.txt" "$work/src/LICENSES/GPL-3.0-only.txt" "$qt/"
    rm -rf "$work"
    touch "$qt/.complete"
    echo "Qt for WebAssembly built in $SECONDS s"
}

# The Qt is kept per Emscripten, per patch and per the way it is built: a change to
# any builds a Qt of its own.
qt=$cache/qt-6.4.2-wasm-emscripten-$(emcc -dumpversion)-$( (cat "${qt_patches[@]}" scripts/emcc-direct.py; declare -p qt_left_out; declare -f build_qt) |
    sha256sum | cut -c1-12)

build_game() {
    # A build folder made against another Qt would go on using that one.
    grep -qsx "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$out/CMakeCache.txt" || rm -rf "$out"
    cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$emscripten_toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" -DZORIVEK_WERROR=ON "${launcher[@]}" >/dev/null
    # The page and the core's tests; the benchmark builds its reference itself.
    cmake --build "$out" --parallel "$jobs" --target zorivek puzzle_tests
}

# The page and what it loads, the licences beside them; the service worker keeps
# exactly these, under a name that changes with them.
stage() {
    rm -rf "$site"
    mkdir -p "$site/licences"
    cp "$out/window/zorivek.js" "$out/window/zorivek.wasm" "$out/window/qtloader.js" "$site/"
    # Wide enough for the window and its dialog, frames included.
    sed -e "s/@PAGE_WIDTH@/500/" -e "s/@VERSION@/$version/" data/web/index.html >"$site/index.html"
    cp data/web/manifest.webmanifest data/io.github.zorivek.Zorivek.svg "$site/"
    mv "$site/io.github.zorivek.Zorivek.svg" "$site/zorivek.svg"
    cp data/zorivek.png "$site/"
    cp data/copyright "$site/licences/LICENSE.txt"
    cp "$qt/LGPL-3.0-only.txt" "$qt/GPL-3.0-only.txt" "$site/licences/"
    cp /usr/share/doc/fonts-liberation/copyright "$site/licences/Liberation.txt"
    local files digest
    files=$(cd "$site" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    digest=$(cd "$site" && sha256sum $files | sha256sum | cut -c1-12)
    sed -e "s/@VERSION@/$version-$digest/" \
        -e "s|@FILES@|\"./\", $(printf '"%s", ' $files | sed 's/, $//')|" \
        data/web/service-worker.js >"$site/service-worker.js"
}

build_qt
[ "${1:-}" = qt ] && exit 0
build_game
stage
if [ "${1:-}" = test ]; then
    ctest --test-dir "$out" --output-on-failure --parallel "$jobs"
    /usr/bin/python3 window/desktop/web_test.py "$site"
fi
echo "Web build done in $SECONDS s: $site"
