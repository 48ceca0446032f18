#!/usr/bin/env bash
# A screen reader's view of the game: over AT-SPI, on a session bus of the test's own.
if [ -z "${ZORIVEK_IN_SESSION:-}" ]; then
    exec env ZORIVEK_IN_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/common.sh"

start_xvfb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_game
# Debian's own Python, where python3-pyatspi lives.
/usr/bin/python3 "$(dirname "$0")/atspi_check.py" || fail "the accessibility tree is not as expected"
"$close_window" "$window"
expect_exit 0
