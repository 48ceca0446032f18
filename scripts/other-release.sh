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
# the first is done with it.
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

"${as_root[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"
"${as_root[@]}" rm -rf "$root/root/project"
"${as_root[@]}" git clone -q "$PWD" "$root/root/project"
echo "Running '$*' on Debian $release in $root"
# In mount and process namespaces of its own, whose first process is this bash: its
# mounts go with the namespace, and every process it starts ends with it, by the
# kernel's hand, however it ends, this script's own end included. Nothing outside
# is touched.
inside='mount -t sysfs sys "$0/sys" && mount --rbind /dev "$0/dev" &&
    chroot "$0" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c '\''cd /root/project && "$@"'\'' bash "$@"
    exit $?'
set +e
"${as_root[@]}" setpriv --pdeathsig KILL unshare --mount --pid --fork --kill-child --mount-proc="$root/proc" \
    bash -c "$inside" "$root" "$@" </dev/null {lock}>&-
status=$?
set -e
echo "Debian $release: exit status $status"
exit $status
