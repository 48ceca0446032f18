#!/usr/bin/env bash
# Left alone, the game takes no CPU and does not wake up: no timers, no polling.
source "$(dirname "$0")/common.sh"

start_xvfb
start_game
xdotool windowfocus --sync "$window"
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$game_pid/status"; }

ticks_before=$(cpu_ticks)
wakeups_before=$(wakeups)
sleep 3
ticks=$(($(cpu_ticks) - ticks_before))
woken=$(($(wakeups) - wakeups_before))
[ "$ticks" -le 1 ] || fail "idle for 3 s, the game used $ticks CPU ticks"
[ "$woken" -le 3 ] || fail "idle for 3 s, the game woke up $woken times"

"$close_window" "$window"
expect_exit 0
echo "idle test passed: $ticks ticks, $woken wake-ups in 3 s"
