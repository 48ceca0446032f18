#!/usr/bin/env bash
# Start-up benchmark under Wine: the Windows build of the game, the least Qt window
# (bench/reference.cpp, beside the same DLLs) and a plain Win32 window of the same
# size and colour (bench/win32_window.c), in turn, on openbox in a private Xvfb, with
# Wine's server kept warm. Prints the medians of time to first frame and of peak
# memory, with the game's ratios to each.
# Needs scripts/windows.sh test (for the build, its package and its Wine prefix)
# first; the watcher, a benchmark of the Linux build, is built here.
# Usage: bench/wine.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-31}
version=$(sed -n 's/^set(ZORIVEK_VERSION_TEXT "\(.*\)")$/\1/p' CMakeLists.txt)
dist=$PWD/build-windows/dist/zorivek-$version-windows-x64
watcher=$PWD/build/bench/first_frame
ZORIVEK_BUILD_TARGETS=first_frame scripts/build.sh build -DZORIVEK_BENCHMARKS=ON >/dev/null
for needed in "$watcher" "$dist/zorivek.exe" build-windows/zorivek_reference.exe \
    build-windows/zorivek_win32_window.exe build-windows/wine/.complete; do
    [ -e "$needed" ] || { echo "missing $needed: run scripts/windows.sh test first" >&2; exit 1; }
done
work=$(mktemp -d)
# The reference starts from a copy of the game's folder: the same DLLs, plugins and faces.
cp -r "$dist" "$work/programs"
cp build-windows/zorivek_reference.exe build-windows/zorivek_win32_window.exe "$work/programs/"
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

trap 'wineserver -k 2>/dev/null; kill ${xvfb:-} 2>/dev/null; rm -rf "$work"' EXIT
. bench/common.sh
start_xvfb
HOME=$work openbox --sm-disable >/dev/null 2>&1 &
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done
wineserver --persistent
wine wineboot >/dev/null 2>&1

# Where each program's client area shows its blue, read off a first start that also
# warms Wine up.
blue_pixel() { # PROGRAM
    wine "$1" >/dev/null 2>&1 &
    local program=$! window
    window=$(xdotool search --sync --onlyvisible --name "^Зоривек$" | head -n1)
    sleep 1
    xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        END { printf "%d,%d\n", x + 2, y + 2 }'
    kill "$program"
    wait "$program" 2>/dev/null || true
    sleep 0.5
}
names=(game reference win32)
programs=("$work/programs/zorivek.exe" "$work/programs/zorivek_reference.exe" "$work/programs/zorivek_win32_window.exe")
pixels=()
for program in "${programs[@]}"; do
    pixels+=("$(blue_pixel "$program")")
done
for run in $(seq "$runs"); do
    for i in 0 1 2; do
        "$watcher" "${pixels[$i]}" wine "${programs[$i]}" 2>/dev/null >>"$work/${names[$i]}" || true
        sleep 0.3
    done
done

printf "runs of each:               %d (%d, %d and %d timed)\n" "$runs" "$(wc -l <"$work/game")" \
    "$(wc -l <"$work/reference")" "$(wc -l <"$work/win32")"
awk -v g="$(median "$work/game" first_frame_ms)" -v r="$(median "$work/reference" first_frame_ms)" \
    -v w="$(median "$work/win32" first_frame_ms)" -v gm="$(median "$work/game" peak_rss_kb)" \
    -v rm="$(median "$work/reference" peak_rss_kb)" -v wm="$(median "$work/win32" peak_rss_kb)" 'BEGIN {
    printf "time to first frame, ms:    game %.0f, least Qt window %.0f, Win32 window %.0f\n", g, r, w
    printf "                            game / Win32 %.2f, game / Qt %.2f\n", g / w, g / r
    printf "peak memory, MiB:           game %.1f, least Qt window %.1f, Win32 window %.1f\n", gm / 1024, rm / 1024, wm / 1024
}'
