#!/usr/bin/env bash
# Runs a command on a clean clone of this project's HEAD in a root of Debian 12 or
# 13 of its own, as a new user's machine of that release would: made once with
# debootstrap from the archives this machine's apt takes its own release from, with
# the release's updates and security suites as an installed Debian has them, kept
# in the cache between runs, entered with an empty environment, by one run at a
# time. Whatever the command starts there ends with it: no process, mount or bus
# is left behind, and this machine's own mounts stay as they were.
# With --fresh, the command runs in a copy of a root that no run has entered
# before, as a machine with nothing installed yet, and the copy goes afterwards;
# the packages it fetches are kept for the next. With --with FOLDER, a folder of
# this tree (a build's output, say) goes into the clone at the same place, and with
# --out FOLDER one comes back out of it afterwards. Where ZORIVEK_SUMMARY names a
# file, what the tests in the root say of what they played is added to it, and
# where ZORIVEK_TIMES does, how long their parts took; where ZORIVEK_MACHINE names
# the machine's share of time, the tests there take theirs from it too.
# Usage: scripts/other-release.sh [--fresh] [--with FOLDER]... [--out FOLDER]... 12|13 COMMAND...
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: $0 [--fresh] [--with FOLDER]... [--out FOLDER]... 12|13 COMMAND..." >&2; exit 2; }
fresh=
with=()
out=()
while [ $# -gt 0 ]; do
    case $1 in
        --fresh) fresh=1; shift ;;
        --with) [ $# -ge 2 ] || usage; with+=("$2"); shift 2 ;;
        --out) [ $# -ge 2 ] || usage; out+=("$2"); shift 2 ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || usage
release=$1
shift
case $release in
    12) suite=bookworm ;;
    13) suite=trixie ;;
    *) usage ;;
esac
for folder in "${with[@]}"; do
    [ -d "$folder" ] || { echo "no folder $folder to take into the root" >&2; exit 2; }
done
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
cache=${ZORIVEK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorivek}
root=$cache/debian-$release-${fresh:+fresh-}root
log=$cache/debootstrap-$release${fresh:+-fresh}.log
path=PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# One run at a time in a root, whichever clone it comes from: a second waits until
# the first is done with it. So whatever runs in the root is this run's own.
mkdir -p "$cache"
exec {lock}>>"$root.lock"
if ! flock --nonblock "$lock"; then
    echo "Waiting for another run in $root to end"
    flock "$lock"
fi

# The root that this run has entered, and has to leave as it found it, and the
# command it runs there.
inside=
command=
# Ends what is left in the root: the processes whose root lies in it, then what is
# mounted in it. A bind into the root is a slave of this machine's mount, so that
# its unmounting stays in the root; one left as a peer by an earlier run is made a
# slave before it goes. Nothing is unmounted lazily: a mount still busy is told,
# not hidden.
cleanup() {
    [ -n "$inside" ] || return 0
    # A command cut short is ended below, and said so once.
    [ -z "$command" ] || disown "$command" 2>/dev/null || true
    command=
    "${as_root[@]}" bash -c "$(declare -f end_inside); end_inside \"\$1\"" bash "$inside"
    if grep -q " $inside/" /proc/mounts; then
        echo "still mounted in $inside: $(grep " $inside/" /proc/mounts)" >&2
        return 1
    fi
}
# Usage: end_inside ROOT, as root, in a shell of its own
end_inside() {
    local pid mount
    running() {
        for pid in /proc/[0-9]*; do
            case $(readlink "$pid/root" 2>/dev/null) in
                "$1" | "$1"/*) echo "${pid#/proc/}" ;;
            esac
        done
    }
    for pid in $(running "$1"); do
        echo "left running in the root, ended: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
        kill -9 "$pid" 2>/dev/null || true
    done
    # Their mounts stay busy until the kernel has ended them.
    for _ in $(seq 100); do
        [ -n "$(running "$1")" ] || break
        sleep 0.1
    done
    # Each mount in the root that lies on no other there, with all that it holds.
    awk -v dir="$1/" 'substr($5, 1, length(dir)) == dir { print $5 }' /proc/self/mountinfo | sort -u |
        awk 'NR == 1 || index($0, top "/") != 1 { print; top = $0 }' |
        while read -r mount; do
            mountpoint -q "$mount" || continue
            mount --make-rslave "$mount"
            umount -R "$mount" || true
        done
}
# Usage: clear_root ROOT: ends what an earlier run left in ROOT, before it is touched.
clear_root() {
    inside=$(realpath "$1")
    cleanup || { inside=; exit 1; }
    inside=
}
trap 'trap "" HUP INT TERM; cleanup' EXIT
# A run that is told to end leaves the root as it found it too.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Folders of this machine's bound into the root as well, as FOLDER:PLACE-IN-ROOT.
binds=()
# Usage: in_root ROOT COMMAND...: runs COMMAND in ROOT with the kernel's file
# systems and this machine's /dev, and ends there whatever it leaves.
in_root() {
    local status=0 bind
    inside=$(realpath "$1")
    shift
    cleanup || return 1
    "${as_root[@]}" mount -t proc proc "$inside/proc" || return 1
    "${as_root[@]}" mount -t sysfs sys "$inside/sys" || return 1
    "${as_root[@]}" mount --rbind --make-rslave /dev "$inside/dev" || return 1
    for bind in "${binds[@]}"; do
        "${as_root[@]}" mount --rbind --make-rslave "${bind%%:*}" "$inside/${bind#*:}" || return 1
    done
    # In the background, so that a signal to this run is heard at once.
    "${as_root[@]}" chroot "$inside" "$@" </dev/null {lock}>&- &
    command=$!
    wait "$command" 2>/dev/null || status=$?
    command=
    cleanup || status=1
    inside=
    return $status
}

# The sources an installer writes: the release and its updates from this machine's
# Debian archive, its security suite from this machine's security archive.
release_sources() {
    local archive security
    archive=$(scripts/debian-mirror.sh) || return 1
    echo "deb $archive $suite main"
    echo "deb $archive $suite-updates main"
    if security=$(scripts/debian-mirror.sh security); then
        echo "deb $security $suite-security main"
    else
        echo "the Debian $release root goes without its security suite" >&2
    fi
}

# Usage: bring_up_to_date ROOT: gives a root that debootstrap made from the
# release alone its updates and security suites, and what they hold.
bring_up_to_date() {
    local list=$1/etc/apt/sources.list sources before
    sources=$(release_sources) || return 1
    before=$(cat "$list")
    echo "Bringing the Debian $release root up to date with its updates and security suites"
    "${as_root[@]}" cp /etc/resolv.conf "$1/etc/resolv.conf"
    "${as_root[@]}" tee "$list" <<<"$sources" >/dev/null
    in_root "$1" /usr/bin/env -i HOME=/root "$path" DEBIAN_FRONTEND=noninteractive \
        bash -c 'apt-get -q update && apt-get -q -y -o Dpkg::Options::=--force-confdef \
            -o Dpkg::Options::=--force-confold full-upgrade' >>"$log" 2>&1 && return 0
    # Tried again on the next run.
    "${as_root[@]}" tee "$list" <<<"$before" >/dev/null
    tail -20 "$log"
    return 1
}

if [ ! -d "$root" ]; then
    echo "Making a Debian $release root in $root (once)"
    # One that a run killed outright left half made may still have /dev bound in.
    [ ! -d "$root.part" ] || clear_root "$root.part"
    "${as_root[@]}" rm -rf --one-file-system "$root.part"
    archive=$(scripts/debian-mirror.sh)
    "${as_root[@]}" debootstrap --variant=minbase --include=ca-certificates,git "$suite" "$root.part" "$archive" \
        >"$log" 2>&1 || { tail -20 "$log"; exit 1; }
    bring_up_to_date "$root.part"
    "${as_root[@]}" mv "$root.part" "$root"
fi
root=$(realpath "$root")
# What an earlier run left, ended before the root is touched.
clear_root "$root"

# A root made before the updates were given names the release alone.
if [ -f "$root/etc/apt/sources.list" ] && ! grep -q " $suite-updates " "$root/etc/apt/sources.list"; then
    bring_up_to_date "$root"
fi

if [ -n "$fresh" ]; then
    # The copy of this run, gone with it; what an earlier run left of one goes first.
    pristine=$root
    root=$pristine.run
    clear_root "$root"
    "${as_root[@]}" rm -rf --one-file-system "$root"
    "${as_root[@]}" cp -a "$pristine" "$root"
    trap 'trap "" HUP INT TERM; cleanup && "${as_root[@]}" rm -rf --one-file-system "$root"' EXIT
    mkdir -p "$cache/debian-$release-packages/partial"
    binds+=("$cache/debian-$release-packages:var/cache/apt/archives")
fi

"${as_root[@]}" cp /etc/resolv.conf "$root/etc/resolv.conf"
"${as_root[@]}" rm -rf --one-file-system "$root/root/project"
"${as_root[@]}" git clone -q "$PWD" "$root/root/project"
for folder in "${with[@]}"; do
    "${as_root[@]}" mkdir -p "$root/root/project/$(dirname "$folder")"
    "${as_root[@]}" cp -a "$folder" "$root/root/project/$folder"
done
# What the tests there say of what they played, and how long each part took, are
# kept in the clone for the caller's files; the machine's share of time that every
# test holds (tests/harness/machine.py) is the caller's own, bound in.
told=()
[ -z "${ZORIVEK_SUMMARY:-}" ] || told+=(ZORIVEK_SUMMARY=/root/project/summary.txt)
[ -z "${ZORIVEK_TIMES:-}" ] || told+=(ZORIVEK_TIMES=/root/project/times.txt)
if [ -n "${ZORIVEK_MACHINE:-}" ]; then
    "${as_root[@]}" mkdir -p "$root/run/zorivek-machine"
    binds+=("$ZORIVEK_MACHINE:run/zorivek-machine")
    told+=(ZORIVEK_MACHINE=/run/zorivek-machine)
fi
echo "Running '$*' on Debian $release in $root"
status=0
in_root "$root" /usr/bin/env -i HOME=/root "$path" "${told[@]}" bash -c 'cd /root/project && "$@"' bash "$@" ||
    status=$?
trap '' HUP INT TERM
trap - EXIT
cleanup || status=1
# The root's /root is root's alone: what comes out is read as root, and made this
# user's.
if [ -n "${ZORIVEK_SUMMARY:-}" ]; then
    "${as_root[@]}" cat "$root/root/project/summary.txt" 2>/dev/null >>"$ZORIVEK_SUMMARY" || true
fi
if [ -n "${ZORIVEK_TIMES:-}" ]; then
    "${as_root[@]}" cat "$root/root/project/times.txt" 2>/dev/null >>"$ZORIVEK_TIMES" || true
fi
for folder in "${out[@]}"; do
    if "${as_root[@]}" test -d "$root/root/project/$folder"; then
        rm -rf "$folder"
        mkdir -p "$(dirname "$folder")"
        "${as_root[@]}" cp -r "$root/root/project/$folder" "$folder"
        "${as_root[@]}" chown -R "$(id -u):$(id -g)" "$folder"
    fi
done
[ -z "$fresh" ] || "${as_root[@]}" rm -rf --one-file-system "$root"
echo "Debian $release: exit status $status"
exit $status
