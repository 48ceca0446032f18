#!/usr/bin/env bash
# Start-up benchmark: starts the game and the reference window in turn under a private
# Xvfb and prints the medians of time to first frame and peak memory, with the ratios.
# Usage: bench/run.sh [BUILD-FOLDER] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-61}
# The benchmarks' programs are built only where asked for; the tests not at all.
ZORIVEK_BUILD_TARGETS="zorivek zorivek_reference first_frame" \
    "$(dirname "$0")/../scripts/build.sh" "$build" -DZORIVEK_BENCHMARKS=ON >/dev/null
work=$(mktemp -d)
# Fixed cores for the server and the programs keep the scheduler's noise out of the medians.
pin_server=(taskset -c 1)
pin_watcher=(taskset -c 2)
pin_program=(taskset -c 3)
command -v taskset >/dev/null && [ "$(nproc)" -ge 4 ] || { pin_server=(); pin_watcher=(); pin_program=(); }
trap 'kill ${xvfb:-} 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/common.sh"
start_xvfb "${pin_server[@]}"

# Both windows are 399x336 and centred on 1024x768: left 313, top 216. The blue pixel
# lies just inside the top-left corner; button 5 sits at (40, 136) in the game; the
# dialog covers the middle of the screen.
blue=315,218
click=$((313 + 56)),$((216 + 152))
middle=512,384

# Start-up runs alternate; the clicks come in runs of their own, since the dialog
# adds to the game's peak memory.
for run in $(seq "$runs"); do
    "${pin_watcher[@]}" "$build/bench/first_frame" "$blue" "${pin_program[@]}" "$build/bench/zorivek_reference" \
        2>/dev/null >>"$work/reference"
    "${pin_watcher[@]}" "$build/bench/first_frame" "$blue" "${pin_program[@]}" "$build/desktop/zorivek" \
        2>/dev/null >>"$work/game"
done
for run in $(seq "$runs"); do
    "${pin_watcher[@]}" "$build/bench/first_frame" --click "$click" --watch "$middle" "$blue" \
        "${pin_program[@]}" "$build/desktop/zorivek" \
        2>/dev/null >>"$work/click"
done

ref_frame=$(median "$work/reference" first_frame_ms)
game_frame=$(median "$work/game" first_frame_ms)
ref_rss=$(median "$work/reference" peak_rss_kb)
game_rss=$(median "$work/game" peak_rss_kb)
click=$(median "$work/click" click_to_paint_ms)
awk -v rf="$ref_frame" -v gf="$game_frame" -v rr="$ref_rss" -v gr="$game_rss" -v c="$click" -v n="$runs" 'BEGIN {
    printf "runs of each:            %d\n", n
    printf "time to first frame, ms: game %.1f, reference %.1f, ratio %.3f\n", gf, rf, gf / rf
    printf "peak memory, KiB:        game %d, reference %d, ratio %.3f\n", gr, rr, gr / rr
    printf "click to dialog, ms:     %.1f\n", c
}'
