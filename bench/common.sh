# What the start-up benchmarks share: a private Xvfb, and the median of a figure.
# Sourced, with $work a scratch folder.

# Starts Xvfb with the given command prefix (a core to pin it to, or none), keeps
# its pid in $xvfb and exports DISPLAY; fails where Xvfb does not come up within
# 20 s.
start_xvfb() { # [PREFIX...]
    "$@" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
    if [ ! -s "$work/display" ]; then
        xvfb_failed "wrote no display number"
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
    for _ in $(seq 400); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
    xvfb_failed "on $DISPLAY took no client"
    return 1
}

xvfb_failed() { # WHAT
    echo "Xvfb $1 within 20 s:" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null || true
}

median() { # FILE KEY
    sed -n "s/.*$2=\([0-9.]*\).*/\1/p" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
