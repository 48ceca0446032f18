# What the start-up benchmarks share: a private Xvfb, and the median of a figure.
# Sourced, with $work a scratch folder.

# Starts Xvfb with the given command prefix (a core to pin it to, or none), keeps
# its pid in $xvfb and exports DISPLAY.
start_xvfb() { # [PREFIX...]
    "$@" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$work/display")"
    until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
}

median() { # FILE KEY
    sed -n "s/.*$2=\([0-9.]*\).*/\1/p" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
