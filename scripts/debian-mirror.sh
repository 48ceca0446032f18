#!/usr/bin/env bash
# Prints the Debian archive that this machine's apt takes its own release from (a
# school's mirror or proxy included), for the builds that fetch from Debian
# themselves; with "security", the archive of the release's security suite. As apt
# itself sees its sources: an enabled entry of binary packages whose Release file
# says it is Debian's and of this release, the first in apt's order; never an
# entry of source packages, a disabled one or another vendor's, whatever its
# suite is called. Apt knows an archive's origin only from the lists that
# apt-get update fetched.
# Usage: scripts/debian-mirror.sh [security]
set -euo pipefail
case ${1:-} in
    '') suffix= ;;
    security) suffix=-security ;;
    *) echo "usage: $0 [security]" >&2; exit 2 ;;
esac
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "$0: /etc/os-release names no codename for this release" >&2; exit 1; }
codename+=$suffix
# The package cache is built in memory: nothing of apt's own is written.
targets=$(apt-get -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= indextargets \
    --format $'$(TARGET_OF)\t$(ORIGIN)\t$(CODENAME)\t$(REPO_URI)')
archive=$(awk -F '\t' -v codename="$codename" '$1 == "deb" && $2 == "Debian" && $3 == codename { print $4; exit }' \
    <<<"$targets")
if [ -z "$archive" ]; then
    echo "$0: apt knows no Debian archive of $codename among this machine's sources" \
        "(apt-get update fetches what tells it)" >&2
    exit 1
fi
echo "${archive%/}"
