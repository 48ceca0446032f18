# Shared by the tests that run the real program in a private X server.
# Usage: source common.sh ZORIVEK CLOSE_WINDOW
set -euo pipefail

zorivek=$1
close_window=$2
work=$(mktemp -d)
# As in a desktop session; without it Qt makes a runtime folder of its own in /tmp.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
xvfb_pid=
game_pid=

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/game.log" ] && sed 's/^/game: /' "$work/game.log" >&2
    exit 1
}

# A free display of its own, so that tests can run side by side.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    fail "Xvfb on $DISPLAY takes no clients: $(cat "$work/xvfb.log")"
}

# xdotool types a character missing from the keymap by remapping a key on the fly,
# which drops or swaps letters under load: give each letter a key of its own first.
add_keys() {
    local free
    free=($(xmodmap -pke | awk 'NF == 3 { print $2 }'))
    local i=0 keysym
    for keysym in "$@"; do
        xmodmap -e "keycode ${free[i]} = $keysym"
        i=$((i + 1))
    done
}

# Starts the game and waits until its window is painted; sets $window.
start_game() {
    "$zorivek" >"$work/game.log" 2>&1 &
    game_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Зоривек$' | head -n1) ||
        fail "no window appeared"
    for _ in $(seq 100); do
        [ "$(pixel_at "$(screenshot start)" "$(window_x)" "$(window_y)")" = "0,0,255" ] && return 0
        sleep 0.05
    done
    fail "the window was never painted blue"
}

window_x() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^X=//p'; }
window_y() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^Y=//p'; }

# Prints the path of a new screenshot of the whole screen.
screenshot() {
    local file="$work/$1.png"
    import -window root "$file"
    echo "$file"
}

# "R,G,B" of one screen pixel.
pixel_at() {
    convert "$1" -crop "1x1+$2+$3" +repage \
        -format '%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]' info:
}

# Window-relative rectangle of a cell's inside (within its frame), as WxH+X+Y on screen.
cell_inside() {
    local row=$1 column=$2
    echo "25x25+$(($(window_x) + 8 + 32 * column + 4))+$(($(window_y) + 8 + 32 * row + 4))"
}

# Darkest grey level (0-255) in a region: text is black, the rest is light.
darkest_in() {
    convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:
}

# Number of pixels that differ between two regions of two screenshots.
pixels_differing() {
    convert "$1" -crop "$2" +repage "$work/a.png"
    convert "$3" -crop "$4" +repage "$work/b.png"
    compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}

# "R,G,B" of the face of the button whose top-left corner is at (LEFT, TOP) in the
# window, inside its border and away from its digit: on SHOT, or on a new screenshot.
button_face() { pixel_at "${3:-$(screenshot face)}" $(($(window_x) + $1 + 5)) $(($(window_y) + $2 + 5)); }

# One try, as a person would: click the button at (LEFT, TOP), type REPLY, press
# Return. True once the button is gone.
answer_clue() {
    local left=$1 top=$2 reply=$3 dialog=
    xdotool mousemove --window "$window" $((left + 16)) $((top + 16)) click 1
    for _ in $(seq 100); do
        dialog=$(xdotool search --onlyvisible --class '^zorivek$' | grep -vx "$window" | head -n1 || true)
        [ -n "$dialog" ] && break
        sleep 0.05
    done
    [ -n "$dialog" ] || fail "no dialog opened"
    xdotool windowfocus --sync "$dialog"
    sleep 0.2
    xdotool type --delay 40 "$reply"
    xdotool key --delay 40 Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --class '^zorivek$' | grep -qx "$dialog" || break
        sleep 0.05
    done
    # Until the window repaints, the screen may still show the dialog there; then it
    # shows either the button's face or the white of the cell beneath it.
    local face
    for _ in $(seq 60); do
        face=$(button_face "$left" "$top")
        [ "$face" = "255,255,255" ] && return 0
        [ "$face" = "128,128,255" ] && return 1
        sleep 0.05
    done
    fail "neither button nor cell at ($left, $top): $face"
}

# Keys sent from outside can be lost while the dialog takes the focus under load;
# a wrong reply changes nothing, so the person simply tries again.
answer_until_solved() {
    local attempt
    for attempt in 1 2 3; do
        answer_clue "$@" && return 0
        echo "attempt $attempt: the button is still there" >&2
    done
    return 1
}

# Waits for the game to end and checks its status.
expect_exit() {
    local expected=$1 status=0
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game is still running"
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" = "$expected" ] || fail "the game ended with status $status, not $expected"
}
