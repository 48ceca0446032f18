#!/usr/bin/env bash
# Runs a command on a clean clone of this project's HEAD in a root of Debian 12 or
# 13 of its own, as a new user's machine of that release would: made once with
# debootstrap from the archive this machine's apt names, kept in the cache between
# runs, entered with an empty environment, by one run at a time. Whatever the
# command starts there ends with it: no process, mount or bus is left behind.
# Usage: scripts/other-release.sh 12|13 COMMAND...
set -euo pipefail
cd "$(dirname "$0")/.."
release=$1
shift
case $release in
    12) suite=bookworm ;;
    13) suite=trixie ;;
    *) echo "usage: $0 12|13 COMMAND..." >&2; exit 2 ;;
esac
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
cache=${ZORIVEK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorivek}
root=$cache/debian-$release-root

# One run at a time in a root, whichever clone it comes from: a second waits until
# the first is done with it. So whatever runs in the root is this run's own.
mkdir -p "$cache"
exec {lock}>>"$root.lock"
if ! flock --nonblock "$lock"; then
    echo "Waiting for another run in $root to end"
    flock "$lock"
fi

if [ ! -d "$root" ]; then
    echo "Making a Debian $release root in $root (once)"
    "${as_root[@]}" rm -rf "$root.part"
    "${as_root[@]}" debootstrap --variant=minbase --include=ca-certificates,git "$suite" "$root.part" \
        "$(scripts/debian-mirror.sh)" >"$cache/debootstrap-$release.log" 2>&1 ||
        { tail -20 "$cache/debootstrap-$release.log"; exit 1; }
    "${as_root[@]}" mv "$root.part" "$root"
fi
root=$(realpath "$root")

cleanup() {
    local pid
    for pid in /proc/[0-9]*; do
        if [ "$("${as_root[@]}" readlink "$pid/root" 2>/dev/null)" = "$root" ]; then
            echo "left running in the root, ended: $(tr '\0' ' ' <"$pid/cmdline" 2>/dev/null)" >&2
            "${as_root[@]}" kill -9 "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    for mount in dev sys proc; do
        "${as_root[@]}" umount -R "$root/$mount" 2>/dev/null || "${as_root[@]}" umount -R -l "$root/$mount" 2>/dev/null || true
    done
    if grep -q " $root/" /proc/mounts; then
        echo "still mounted in $root: $(grep " $root/" /proc/mounts)" >&2
        return 1
    fi
}
trap cleanup EXIT
cleanup

"${as_root[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"
"${as_root[@]}" rm -rf "$root/root/project"
"${as_root[@]}" git clone -q "$PWD" "$root/root/project"
"${as_root[@]}" mount -t proc proc "$root/proc"
"${as_root[@]}" mount -t sysfs sys "$root/sys"
"${as_root[@]}" mount --rbind /dev "$root/dev"
echo "Running '$*' on Debian $release in $root"
set +e
"${as_root[@]}" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/project && "$@"' bash "$@" </dev/null {lock}>&-
status=$?
set -e
trap - EXIT
cleanup || status=1
echo "Debian $release: exit status $status"
exit $status
