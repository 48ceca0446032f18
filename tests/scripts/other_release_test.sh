#!/usr/bin/env bash
# scripts/other-release.sh leaves this machine's mounts as it found them where
# every mount is shared, as systemd makes them on a developer's machine: after a
# run that ends, one whose command in the root is killed, one told to end (its
# whole process group, or the script alone), one killed outright and the run that
# comes after it, a run after one killed while it made the root, and one after an
# earlier version that left its binds as peers, /dev/pts, /dev/shm and /dev/mqueue
# are all still mounted, /dev holds what it held, and nothing is left running or
# mounted in the root. While the command runs, the root's /dev is a slave.
# Each case runs in mount, IPC and PID namespaces of its own, apart from this
# machine's, whose /dev stands for the machine's, with the script copied into a
# project of its own and a root of a few of this machine's programs: no network,
# no debootstrap, and nothing of the machine's is touched.
# Usage: other_release_test.sh
set -euo pipefail
skipped=77
fail() { echo "FAIL: $*" >&2; exit 1; }

# Usage: count: how many times each of the namespace's own /dev mounts is mounted,
# and what /dev holds.
count() {
    local name
    echo "/dev holds: $(ls -A /dev | tr '\n' ' ')"
    for name in pts shm mqueue; do
        awk -v point="/dev/$name" -v source="zorivek-$name" '
            { for (i = 7; $i != "-"; i++) {} if ($5 == point && $(i + 2) == source) n++ }
            END { printf "/dev/%s %d\n", substr(point, 6), n }' /proc/self/mountinfo
    done
}

# Usage: running_in ROOT: the processes whose root is ROOT.
running_in() {
    local pid
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" != "$1" ] || echo "${pid#/proc/}"
    done
}

# Usage: wait_for_sleep ROOT: sets sleeper to the pid of the command's sleep in the
# root, once it runs.
wait_for_sleep() {
    local pid
    for _ in $(seq 200); do
        for pid in $(running_in "$1"); do
            if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = sleep ]; then
                sleeper=$pid
                return
            fi
        done
        sleep 0.05
    done
    fail "the command never started in the root"
}

# Usage: wait_for_end PID SECONDS: sets status to the run's exit status once it has
# ended; fails where it has not ended in time.
wait_for_end() {
    (sleep "$2" && touch "$work/late" && kill -9 "$1") 2>/dev/null &
    local timer=$!
    status=0
    wait "$1" || status=$?
    kill "$timer" 2>/dev/null || true
    [ ! -e "$work/late" ] || fail "the run had not ended $2 s later"
}

# Usage: binds_are_slaves ROOT: while the command runs, every mount under the
# root's /dev hears the machine's but is heard by none of them.
binds_are_slaves() {
    local peers
    peers=$(awk -v dir="$1/dev" '$5 == dir || index($5, dir "/") == 1 {
            for (i = 7; $i != "-"; i++) if ($i ~ /^shared:/) print $5 }' /proc/self/mountinfo)
    [ -z "$peers" ] || fail "bound into the root as peers of the machine's mounts:" $peers
}

# The cases, each run in a namespace of its own.
run() { scripts/other-release.sh 12 "$@" >>"$work/log" 2>&1; }
# Usage: start COMMAND...: starts a run in the background; its pid in script.
start() {
    scripts/other-release.sh 12 "$@" >>"$work/log" 2>&1 &
    script=$!
}
ends() {
    run true || fail "a run of true ended with status $?"
}
command_killed() {
    start sleep 60
    wait_for_sleep "$root"
    binds_are_slaves "$root"
    kill -9 "$sleeper"
    wait_for_end "$script" 10
    [ "$status" != 0 ] || fail "a run whose command was killed ended with status 0"
}
group_told_to_end() {
    # Its own group, as the test command starts its builds beside the tests.
    setsid scripts/other-release.sh 12 sleep 60 >>"$work/log" 2>&1 &
    script=$!
    wait_for_sleep "$root"
    kill -TERM -- "-$script"
    wait_for_end "$script" 10
}
script_told_to_end() {
    start sleep 60
    wait_for_sleep "$root"
    kill -TERM "$script"
    wait_for_end "$script" 10
}
killed_then_run_again() {
    start sleep 60
    wait_for_sleep "$root"
    kill -9 "$script"
    wait "$script" 2>/dev/null || true
    run true || fail "the run after one killed outright ended with status $?"
}
half_made_root_left_mounted() {
    # Made half by a run killed outright while it brought the root up to date.
    mv "$root" "$root.part"
    mount -t proc proc "$root.part/proc"
    mount --rbind --make-rslave /dev "$root.part/dev"
    # No root is made here: there is no network.
    mkdir "$work/bin-$case"
    printf '#!/bin/sh\nexit 1\n' >"$work/bin-$case/debootstrap"
    chmod +x "$work/bin-$case/debootstrap"
    ! PATH=$work/bin-$case:$PATH run true || fail "a run whose debootstrap failed ended with status 0"
    [ ! -e "$root.part" ] || fail "the half-made root is still there"
}
peers_left_by_an_earlier_run() {
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    run true || fail "the run after one that left its binds ended with status $?"
}

if [ "${1:-}" != --case ]; then
    [ "$(id -u)" = 0 ] || { echo "skipped: mounting needs root"; exit $skipped; }
    command -v unshare >/dev/null || { echo "skipped: no unshare"; exit $skipped; }
    # Only a namespace whose mounts are private to it can stand for the machine's.
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: no mount namespace apart from this machine's can be had here (in a chroot, / is no mount point)"
        exit $skipped
    fi
    work=$(mktemp -d)
    # What the namespaces mounted went with them.
    trap 'rm -rf --one-file-system "$work"' EXIT
    # A project of the script alone, as a clone would give it.
    source=$(cd "$(dirname "$0")/../.." && pwd)
    mkdir -p "$work/project/scripts"
    cp "$source/scripts/other-release.sh" "$source/scripts/debian-mirror.sh" "$work/project/scripts/"
    git -C "$work/project" init -q
    git -C "$work/project" add .
    git -C "$work/project" -c user.name=test -c user.email=test@example.invalid commit -q -m project
    failures=0
    for case in ends command_killed group_told_to_end script_told_to_end killed_then_run_again \
            half_made_root_left_mounted peers_left_by_an_earlier_run; do
        : >"$work/log"
        rm -f "$work/late"
        echo "== $case" >>"$work/log"
        if ! unshare --mount --ipc --pid --fork --mount-proc --propagation private -- bash "$0" --case "$case" "$work"; then
            tail -n 40 "$work/log" | sed 's/^/    /' >&2
            failures=$((failures + 1))
        fi
    done
    [ "$failures" = 0 ] || exit 1
    echo "other-release test passed: 7 cases, the machine's /dev and its mounts kept"
    exit 0
fi

case=$2
work=$3
# This namespace's /dev, with what systemd mounts there, all shared as systemd has
# them.
mount -t tmpfs -o mode=755,nosuid zorivek-dev /dev
for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    set -- $node
    mknod -m 666 "/dev/$1" c "$2" "$3"
done
ln -s /proc/self/fd /dev/fd
ln -s pts/ptmx /dev/ptmx
mkdir /dev/pts /dev/shm /dev/mqueue
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 zorivek-pts /dev/pts
mount -t tmpfs -o mode=1777,nosuid,nodev zorivek-shm /dev/shm
mount -t mqueue zorivek-mqueue /dev/mqueue
mount --make-rshared /

# The root: bash, env and sleep of this machine, with the libraries they load.
export ZORIVEK_CACHE=$work/cache-$case
root=$ZORIVEK_CACHE/debian-12-root
mkdir -p "$root"/{proc,sys,dev,etc,root}
mkdir -p "$root/usr/bin"
for program in bash env sleep; do
    program=$(command -v "$program")
    cp -L "$program" "$root/usr/bin/"
    for file in $(ldd "$program" | grep -o '/[^ ]*'); do
        mkdir -p "$root$(dirname "$file")"
        cp -L "$file" "$root$file"
    done
done

before=$(count)
cd "$work/project"
"$case"
after=$(count)
[ "$after" = "$before" ] || fail "$case: the namespace's /dev mounts were" $before "and are" $after
left=$(awk -v dir="$ZORIVEK_CACHE/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo)
[ -z "$left" ] || fail "$case: left mounted in the root:" $left
left=$(running_in "$root")
[ -z "$left" ] || fail "$case: left running in the root: $left"
