#!/usr/bin/env bash
# With no display to show the window on, the game ends at once, says why, and fails.
set -euo pipefail
zorivek=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
start=$(date +%s%N)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$zorivek" 2>"$err" >/dev/null || status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
fail() { echo "FAIL: $*" >&2; sed 's/^/game: /' "$err" >&2; exit 1; }
[ "$status" = 1 ] || fail "status $status, not 1"
[ "$elapsed_ms" -lt 5000 ] || fail "took $elapsed_ms ms to give up"
grep -q 'could not connect to display' "$err" || fail "no word of the display"
grep -q '^zorivek: ' "$err" || fail "no message of its own"
echo "no-display test passed in $elapsed_ms ms"
