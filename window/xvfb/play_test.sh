#!/usr/bin/env bash
# Plays one entry from outside, as a person would: click 5, type снег, press Return.
source "$(dirname "$0")/common.sh"

start_xvfb
add_keys Cyrillic_es Cyrillic_en Cyrillic_ie Cyrillic_ghe
start_game
before=$(screenshot before)
x=$(window_x)
y=$(window_y)

button_5_face() { pixel_at "$1" $((x + 40 + 5)) $((y + 136 + 5)); }

# One try: click 5, type the answer, press Return; true once the button is gone.
answer_five() {
    xdotool mousemove --window "$window" 56 152 click 1
    local dialog=
    for _ in $(seq 100); do
        dialog=$(xdotool search --onlyvisible --class '^zorivek$' | grep -vx "$window" | head -n1 || true)
        [ -n "$dialog" ] && break
        sleep 0.05
    done
    [ -n "$dialog" ] || fail "no dialog opened"
    xdotool windowfocus --sync "$dialog"
    sleep 0.2
    xdotool type --delay 40 'снег'
    xdotool key --delay 40 Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --class '^zorivek$' | grep -qx "$dialog" || break
        sleep 0.05
    done
    # The button's face gives way to the cell under it once the window repaints.
    for _ in $(seq 40); do
        [ "$(button_5_face "$(screenshot after)")" != "128,128,255" ] && return 0
        sleep 0.05
    done
    return 1
}

# Keys sent from outside can still be lost while the dialog takes the focus under
# load; a wrong reply changes nothing, so the person simply tries again.
solved=
for attempt in 1 2 3; do
    if answer_five; then
        solved=yes
        break
    fi
    echo "attempt $attempt: button 5 still there" >&2
done
[ -n "$solved" ] || fail "button 5 is still there"
sleep 0.2
after=$(screenshot after)

# Row 4 now shows С Н Е Г: each cell looks exactly like a cell that showed the same
# letter at start: С, Н and Е in row 6, Г in cell 42 itself. (column, then the
# reference cell's row and column.)
while read -r column reference_row reference_column; do
    differing=$(pixels_differing "$after" "$(cell_inside 4 "$column")" \
        "$before" "$(cell_inside "$reference_row" "$reference_column")")
    [ "$differing" = 0 ] || fail "row 4, column $column differs from its letter by $differing pixels"
done <<'CELLS'
1 6 1
2 6 7
3 6 9
4 4 4
CELLS
# The next row is untouched.
[ "$(darkest_in "$after" "$(cell_inside 5 2)")" -gt 200 ] || fail "row 5 changed"

"$close_window" "$window"
expect_exit 0
echo "play test passed"
