#!/usr/bin/env bash
# scripts/debian-mirror.sh names the Debian archive of this machine's release, and
# that of its security suite, as apt sees them, whatever comes first in the
# sources: another vendor's repository (one whose suite bears the release's name
# too), an entry of source packages, a disabled or commented-out one, another
# Debian suite; and it names none, with a failing status, where apt knows none.
# Offline: each case is apt's configuration, sources and lists of its own, the
# lists holding what apt-get update would have fetched.
# Usage: debian_mirror_test.sh
set -euo pipefail
script=$(cd "$(dirname "$0")/../../scripts" && pwd)/debian-mirror.sh
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "FAIL: /etc/os-release names no codename" >&2; exit 1; }
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Usage: fetched URI SUITE ORIGIN CODENAME: the lists of a suite's main component,
# as apt-get update leaves them (the Release file unsigned: apt reads it all the
# same).
fetched() {
    local base
    base=$lists/$(echo "${1#*://}/dists/$2" | tr / _)
    printf 'Origin: %s\nLabel: %s\nSuite: %s\nCodename: %s\nArchitectures: %s\nComponents: main\n' \
        "$3" "$3" "$2" "$4" "$arch" >"${base}_Release"
    : >"${base}_main_binary-${arch}_Packages"
    : >"${base}_main_source_Sources"
}

# Each case writes its sources and lists, and says what the script should print
# for the release and for its security suite ("-": nothing, and a failing status).
third_parties_first() {
    cat >"$parts/00-cloud.list" <<END
deb https://packages.cloud.example/apt cloud-sdk main
END
    fetched https://packages.cloud.example/apt cloud-sdk Google cloud-sdk
    cat >"$parts/01-docker.sources" <<END
Types: deb
URIs: https://download.example/linux/debian
Suites: $codename
Components: main
END
    fetched https://download.example/linux/debian "$codename" Docker "$codename"
    cat >"$parts/02-nodesource.sources" <<END
Types: deb
URIs: https://deb.nodesource.example/node_20.x
Suites: nodistro
Components: main
END
    fetched https://deb.nodesource.example/node_20.x nodistro "Node Source" nodistro
    cat >"$parts/debian.sources" <<END
Types: deb-src
URIs: http://sources.example/debian
Suites: $codename
Components: main

Types: deb
URIs: http://disabled.example/debian
Suites: $codename $codename-security
Components: main
Enabled: no

Types: deb
URIs: http://mirror.example/debian
Suites: $codename $codename-updates
Components: main

Types: deb
URIs: http://security.example/debian-security
Suites: $codename-security
Components: main
END
    fetched http://sources.example/debian "$codename" Debian "$codename"
    # Lists that a disabled entry left behind.
    fetched http://disabled.example/debian "$codename" Debian "$codename"
    fetched http://disabled.example/debian "$codename-security" Debian "$codename-security"
    fetched http://mirror.example/debian "$codename" Debian "$codename"
    fetched http://mirror.example/debian "$codename-updates" Debian "$codename-updates"
    fetched http://security.example/debian-security "$codename-security" Debian "$codename-security"
    expected="http://mirror.example/debian http://security.example/debian-security"
}
# One-line sources, the suites named by their roles rather than by the release.
one_line_sources() {
    cat >"$sources" <<END
deb-src http://sources.example/debian $codename main
# deb http://commented.example/debian $codename main
deb [trusted=yes] https://third.example/debian $codename main
deb http://unstable.example/debian sid main
deb http://proxy.example:3142/debian stable main
deb http://proxy.example:3142/debian-security stable-security main
END
    fetched http://sources.example/debian "$codename" Debian "$codename"
    fetched http://commented.example/debian "$codename" Debian "$codename"
    fetched https://third.example/debian "$codename" Third "$codename"
    fetched http://unstable.example/debian sid Debian sid
    fetched http://proxy.example:3142/debian stable Debian "$codename"
    fetched http://proxy.example:3142/debian-security stable-security Debian "$codename-security"
    expected="http://proxy.example:3142/debian http://proxy.example:3142/debian-security"
}
# Another vendor's archive of the release's name is all there is.
no_debian_archive() {
    echo "deb https://download.example/linux/debian $codename main" >"$sources"
    fetched https://download.example/linux/debian "$codename" Docker "$codename"
    echo "deb https://download.example/linux/debian $codename-security main" >>"$sources"
    fetched https://download.example/linux/debian "$codename-security" Docker "$codename-security"
    expected="- -"
}
# Apt cannot tell whose an archive is before apt-get update has fetched its lists.
lists_not_fetched() {
    echo "deb http://mirror.example/debian $codename main" >"$sources"
    echo "deb http://security.example/debian-security $codename-security main" >>"$sources"
    expected="- -"
}
no_security_suite() {
    echo "deb http://mirror.example/debian $codename $codename-updates main" >"$sources"
    fetched http://mirror.example/debian "$codename" Debian "$codename"
    fetched http://mirror.example/debian "$codename-updates" Debian "$codename-updates"
    expected="http://mirror.example/debian -"
}

failures=0
for case in third_parties_first one_line_sources no_debian_archive lists_not_fetched no_security_suite; do
    dir=$work/$case
    sources=$dir/sources.list parts=$dir/sources.list.d lists=$dir/lists
    mkdir -p "$parts" "$lists/partial" "$dir/apt.conf.d"
    : >"$sources"
    : >"$dir/status"
    # Nothing of this machine's apt configuration, sources or lists counts.
    cat >"$dir/apt.conf" <<END
Dir::Etc::main "$dir/none";
Dir::Etc::parts "$dir/apt.conf.d";
Dir::Etc::SourceList "$sources";
Dir::Etc::SourceParts "$parts";
Dir::State::Lists "$lists";
Dir::State::status "$dir/status";
APT::Architectures { "$arch"; };
END
    "$case"
    got=
    for suite in '' security; do
        status=0
        printed=$(APT_CONFIG=$dir/apt.conf "$script" $suite 2>"$dir/said") || status=$?
        if [ "$status" = 0 ] && [ -n "$printed" ]; then
            got+=" $printed"
        elif [ "$status" != 0 ] && [ -z "$printed" ] && [ -s "$dir/said" ]; then
            got+=" -"
        else
            got+=" (status $status, printed '$printed', said '$(cat "$dir/said")')"
        fi
    done
    if [ "${got# }" != "$expected" ]; then
        echo "FAIL: $case: gave ${got# }, not $expected" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" = 0 ] || exit 1
echo "debian-mirror test passed: 5 cases of sources"
