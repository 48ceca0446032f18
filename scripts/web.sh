#!/usr/bin/env bash
# The game as a web page, built on Debian 12 with Debian's emscripten and tested
# in headless browsers:
#   1. the game and the puzzle core's tests as WebAssembly, in build-web;
#   2. the page: a folder of static files that any web server serves, in
#      build-web/site;
#   3. with "test": the core's tests under node, and the page played in Chromium
#      and in Firefox on 127.0.0.1, checked by axe-core and the Nu Html Checker,
#      and read by Orca in both.
# Usage: scripts/web.sh [test]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
site=$out/site
version=$(sed -n 's/^set(ZORIVEK_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
faces=/usr/share/fonts/truetype/liberation
# emcc's optimiser runs on node with Debian's own modules, wherever node is from.
export NODE_PATH=/usr/share/nodejs

# The page is proved with the emscripten it is made with: Debian 12's.
if [ "$(. /etc/os-release && echo "$VERSION_ID")" != 12 ]; then
    echo "The web build is made on Debian 12; elsewhere run it in a Debian 12 root:" >&2
    echo "  scripts/other-release.sh 12 bash -c 'scripts/install-deps.sh && scripts/web.sh'" >&2
    exit 1
fi

build_game() {
    cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DZORIVEK_WERROR=ON -DZORIVEK_BROWSER_TESTS="$browser_tests" \
        -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
    cmake --build "$out" --parallel "$(nproc)"
}

# Usage: face STYLE FILE UNICODES
face() {
    /usr/bin/python3 web/subset_face.py "$faces/LiberationSansNarrow-$1.ttf" "$site/$2" "$3" "Zorivek Narrow"
}

# The page and what it loads, the licences beside them; the service worker keeps
# exactly these, under a name that changes with them.
stage() {
    rm -rf "$site"
    mkdir -p "$site/licences"
    sed -e "s/@VERSION@/$version/" web/index.html >"$site/index.html"
    cp web/zorivek.css web/print.css web/manifest.webmanifest "$out/web/zorivek.js" "$out/web/zorivek.wasm" "$site/"
    cp data/io.github.zorivek.Zorivek.svg "$site/zorivek.svg"
    icons
    # The cells' face: the Cyrillic letters and digits that the page shows from the
    # start, the rest of what a player may type apart, and the buttons' digits.
    face Bold cells.woff2 "U+0030-0039,U+0400-045F,U+2116"
    face Bold cells-latin.woff2 "U+0020-002F,U+003A-007E,U+00A0-00FF,U+2010-2027"
    face Regular digits.woff2 "U+0030-0039"
    cp data/copyright "$site/licences/LICENSE.txt"
    face_licence
    /usr/bin/python3 web/offline_files.py "$site" web/service-worker.js "$version"
}

# The icons that a phone or a Chromebook installs the page with, from the game's
# own picture: as it is, and a maskable one, the picture in its middle four
# fifths on blue to the edges, which a launcher may cut to any shape that keeps
# the middle circle.
icons() {
    local size
    for size in 192 512; do
        rsvg-convert -w $size -h $size data/io.github.zorivek.Zorivek.svg -o "$site/zorivek-$size.png"
    done
    rsvg-convert -w 410 -h 410 --page-width 512 --page-height 512 --left 51 --top 51 --background-color '#0000ff' \
        data/io.github.zorivek.Zorivek.svg -o "$site/zorivek-maskable.png"
}

# The face is a modified version of Liberation Sans Narrow (cut down, its hints
# taken out): its licence, the GPL 2's text, and where its source is go beside it.
face_licence() {
    local package
    package=$(dpkg-query -W -f='${source:Package} ${Version}' fonts-liberation)
    cp /usr/share/doc/fonts-liberation/copyright "$site/licences/Zorivek-Narrow.txt"
    cp /usr/share/common-licenses/GPL-2 "$site/licences/GPL-2.txt"
    sed -e "s/@PACKAGE@/$package/" web/face-source.txt >"$site/licences/Zorivek-Narrow-source.txt"
}

# The checkers that web developers trust, at the versions the tests were made
# with, as tests/web/checkers/ pins them, each package checked against the digest
# that its lock file holds: from npm into the user's cache, never into the tree,
# and with no script of theirs run; the web test finds them by the variables it
# is given. Where this machine trusts no signer of the registry's connection (a
# root with Debian's certificates alone behind a proxy that signs its own), the
# packages come without TLS's check, and the digests still stand.
checkers() {
    local pins=$root/tests/web/checkers cache
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/zorivek/web-checkers/$(cat "$pins"/package*.json | sha256sum | cut -c1-12)
    export ZORIVEK_AXE=$cache/node_modules/axe-core/axe.min.js
    export ZORIVEK_VNU=$cache/node_modules/vnu-jar/build/dist/vnu.jar
    [ -f "$ZORIVEK_AXE" ] && [ -f "$ZORIVEK_VNU" ] && return
    rm -rf "$cache"
    mkdir -p "$cache"
    cp "$pins/package.json" "$pins/package-lock.json" "$cache/"
    local npm=(npm ci --prefix "$cache" --ignore-scripts --no-audit --no-fund)
    if ! "${npm[@]}" >"$cache/npm.log" 2>&1; then
        grep -q 'SELF_SIGNED_CERT_IN_CHAIN\|UNABLE_TO_GET_ISSUER_CERT' "$cache/npm.log" || { cat "$cache/npm.log" >&2; exit 1; }
        echo "npm's registry is signed by no authority this machine trusts: the checkers come checked by their digests alone"
        "${npm[@]}" --strict-ssl=false >"$cache/npm.log" 2>&1 || { cat "$cache/npm.log" >&2; exit 1; }
    fi
}

browser_tests=OFF
[ "${1:-}" != test ] || browser_tests=ON
build_game
stage
if [ "$browser_tests" = ON ]; then
    # The core's tests under node, the harness's hold on each browser, and the page
    # in each browser, checked by axe and the Nu Html Checker, and read by Orca.
    checkers
    ctest --test-dir "$out" --output-on-failure --parallel "$(nproc)"
fi
echo "Web build done in $SECONDS s: $site"
