#!/usr/bin/env bash
# Plays one entry from outside, as a person would: click 5, type снег, press Return.
source "$(dirname "$0")/common.sh"

start_xvfb
add_keys Cyrillic_es Cyrillic_en Cyrillic_ie Cyrillic_ghe
start_game
before=$(screenshot before)

answer_until_solved 40 136 'снег' || fail "button 5 is still there"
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
