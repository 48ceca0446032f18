#!/usr/bin/env bash
# The real program in a real X server: what a person sees at start, and the close box.
source "$(dirname "$0")/common.sh"

start_xvfb
start_game
shot=$(screenshot start)
x=$(window_x)
y=$(window_y)

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 399 ] && [ "$HEIGHT" = 336 ] || fail "client area is ${WIDTH}x$HEIGHT"
# 1024 - 399 leaves an odd pixel, which either side may take.
[ "$x" = 312 ] || [ "$x" = 313 ] || fail "window left edge at $x, not centred"
[ "$y" = 216 ] || fail "window top edge at $y, not centred"

for point in "2 2" "396 333" "24 24" "200 150"; do
    set -- $point
    [ "$(pixel_at "$shot" $((x + $1)) $((y + $2)))" = "0,0,255" ] || fail "no blue background at $point"
done

# Button faces: (left, top) of each button.
for button in "72 8" "8 40" "40 136" "104 296"; do
    set -- $button
    face=$(button_face "$1" "$2" "$shot")
    [ "$face" = "128,128,255" ] || fail "button at $button has face $face"
done

# Cell 2 (row 0, column 4) shows А; cell 3 next to it is empty.
[ "$(darkest_in "$shot" "$(cell_inside 0 4)")" -lt 60 ] || fail "no letter in cell 2"
[ "$(darkest_in "$shot" "$(cell_inside 0 5)")" -gt 200 ] || fail "cell 3 is not empty"

"$close_window" "$window"
expect_exit 0
echo "window test passed"
