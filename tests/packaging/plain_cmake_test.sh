#!/usr/bin/env bash
# A packager's or an IDE's build, with CMake alone and none of the project's
# scripts, gives the program hardened as the shipped one is: with no flags of the
# caller's, with Debian's own as its packages' builds hand them to CMake (the
# preprocessor's put in with the compiler's), and with fortification at level 3,
# as Fedora's and Arch's flags ask for it. Fortification is asked for once: by the
# caller where the caller does, at the caller's level, else by the project.
# Usage: plain_cmake_test.sh SOURCE-FOLDER
set -euo pipefail
source_dir=$(realpath "$1")
checker=$(realpath "$(dirname "$0")/check_hardened.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's flags, asked where a package build asks for them: in the source folder.
debian=$(cd "$source_dir" && echo "$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)")
debian_link=$(cd "$source_dir" && dpkg-buildflags --get LDFLAGS)
# name|CXXFLAGS|LDFLAGS
builds=(
    "no flags||"
    "Debian's flags|$debian|$debian_link"
    "level 3|-O2 -Wp,-D_FORTIFY_SOURCE=3|"
)
fortification() { { grep -o -- '[^ ]*_FORTIFY_SOURCE[^ ]*' || true; } | paste -sd' '; }
failed=0
for row in "${builds[@]}"; do
    IFS='|' read -r name cxxflags ldflags <<<"$row"
    build=$work/${name//[^a-z0-9]/-}
    if ! env CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$build.log" 2>&1 ||
        ! cmake --build "$build" --target zorivek --parallel "$(nproc)" >>"$build.log" 2>&1; then
        tail -20 "$build.log" >&2
        echo "FAIL: a plain CMake build with $name does not build" >&2
        failed=1
        continue
    fi
    wanted=$(fortification <<<"$cxxflags")
    wanted=${wanted:--D_FORTIFY_SOURCE=2}
    asked=$(/usr/bin/python3 -c 'import json, sys
print(next(c["command"] for c in json.load(open(sys.argv[1])) if c["file"].endswith("/desktop/form1.cpp")))' \
        "$build/compile_commands.json" | fortification)
    if [ "$asked" != "$wanted" ]; then
        echo "FAIL: a plain CMake build with $name fortifies as '$asked', not '$wanted'" >&2
        failed=1
    fi
    if ! bash "$checker" "$build/desktop/zorivek"; then
        echo "FAIL: a plain CMake build with $name is not hardened" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
echo "a plain CMake build is hardened, with no flags, with Debian's and at level 3"
