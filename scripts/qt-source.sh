#!/usr/bin/env bash
# Unpacks Debian 12's qt6-base 6.4.2 source package into the folder given, from the
# archive the machine's apt already uses, through a sources list of our own: the
# machine's apt configuration stays as it is. The Windows build builds its Qt from
# it. Its lists and caches are its own too: it fetches while the tests install
# their packages, and apt's shared source cache is not safe for two writers.
# Usage: scripts/qt-source.sh FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$(realpath -m "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
echo "deb-src $("$root/scripts/debian-mirror.sh") bookworm main" >"$work/apt/sources.list"
apt=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
     -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
     -o APT::Sandbox::User=root)
apt-get -q "${apt[@]}" update >/dev/null
(cd "$work" && apt-get -q "${apt[@]}" source --download-only qt6-base=6.4.2+dfsg-10 >/dev/null &&
    dpkg-source -x qt6-base_6.4.2+dfsg-10.dsc "$dest" >"$work/unpack.log" 2>&1) ||
    { cat "$work/unpack.log" >&2; exit 1; }
