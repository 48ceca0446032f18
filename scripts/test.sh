#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once as built for
# use, packages included, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (packages and the screen reader aside); then the same
# on the other release, Debian 13 on a Debian 12 machine and 12 on a 13 one, in a
# root of its own on a clean clone; beside these, a distribution's build in a root
# with only the build's packages; on Debian 12 the Windows build under Wine and the
# web build in Chromium, Firefox and WebKitGTK, whose page each release's Orca
# reads.
# With --this-release, this machine's release alone.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the tests say of what played the game and read it aloud, on either release,
# for the last lines; a caller (the other release's run) may keep it instead.
if [ -z "${ZORIVEK_SUMMARY:-}" ]; then
    mkdir -p build
    export ZORIVEK_SUMMARY=$PWD/build/summary.txt
    rm -f "$ZORIVEK_SUMMARY"
fi
# What the builds beside the tests need first: they start while the rest is
# installed.
scripts/install-deps.sh early
release=$(. /etc/os-release && echo "$VERSION_ID")

# The Windows and web builds are made on Debian 12: the Windows build's Qt is the
# 6.4.2 that Debian 12's own Qt cross-builds and whose code generators it runs, and
# the page is proved with Debian 12's emscripten. Here, or on Debian 13 in a Debian
# 12 root. The Windows build's Qt, where not built yet, and the build itself go on
# meanwhile, on what CPU time would otherwise go idle: the Linux tests spend much
# of their time waiting on the desktops they drive. (At nice 19 alone, a nested
# compositor still missed clicks and keys.)
declare -A builds logs
# Usage: in_background NAME COMMAND...
in_background() {
    local name=$1
    shift
    logs[$name]=$(mktemp)
    # In a session of its own, which ends with the tests if they fail. Where the
    # kernel shares the CPU between sessions first (autogroups), idle priority alone
    # would still give the builds half of it: the session is put at the back as well.
    setsid bash -c 'echo 19 2>/dev/null >/proc/self/autogroup; exec chrt --idle 0 "$@"' bash "$@" >"${logs[$name]}" 2>&1 &
    builds[$name]=$!
    # Waited for, so that a root they use is left only once they have cleaned it up;
    # their logs go with them.
    trap 'for build in "${builds[@]}"; do kill -- -"$build" 2>/dev/null || true; done; wait; rm -f "${logs[@]}"' EXIT
}
# Usage: wait_for [NAME...], all of them where none is named
wait_for() {
    local name failed=
    [ $# -gt 0 ] || set -- "${!builds[@]}"
    for name in "$@"; do
        wait "${builds[$name]}" || failed=1
        cat "${logs[$name]}"
        rm -f "${logs[$name]}"
        unset "builds[$name]" "logs[$name]"
    done
    [ ${#builds[@]} -gt 0 ] || trap - EXIT
    [ -z "$failed" ] || exit 1
}
# Usage: prefer NAME: that build takes the CPU before the others, where this user
# may raise its priority; elsewhere they go on sharing it.
prefer() {
    local session=${builds[$1]} stat fields
    echo 0 2>/dev/null >"/proc/$session/autogroup" || true
    for stat in /proc/[0-9]*/stat; do
        fields=$(cat "$stat" 2>/dev/null) || continue
        # The session is the fourth field after the command's name.
        read -r -a fields <<<"${fields##*) }"
        [ "${fields[3]}" = "$session" ] || continue
        stat=${stat#/proc/}
        chrt --other --pid 0 "${stat%/stat}" 2>/dev/null || true
    done
}
# The other release, tested after this one's Linux tests, unless told otherwise.
other=
if [ "${1:-}" != --this-release ]; then
    case $release in
        12) other=13 ;;
        13) other=12 ;;
        *) echo "Debian $release is neither 12 nor 13: tested on this release alone" ;;
    esac
fi
# The other release's root is made and given its packages meanwhile too: most of
# that time goes on the network and the disk.
if [ "$release" = 12 ]; then
    in_background windows scripts/windows.sh
    [ -z "$other" ] || in_background root scripts/other-release.sh 13 scripts/install-deps.sh
elif [ "$other" = 12 ]; then
    in_background root scripts/other-release.sh 12 bash -c 'scripts/install-deps.sh early &&
        { scripts/windows.sh qt & windows=$!; scripts/install-deps.sh && wait $windows; }'
fi
# A distribution's build of this release, on a machine with only the build's own
# packages: in a root of its own, made once and copied fresh for each run.
in_background distribution scripts/other-release.sh --fresh "$release" bash tests/packaging/distribution_build.sh .
scripts/install-deps.sh

# The page is read aloud last (read_page_aloud), once its site is this run's: not
# here from the site that an earlier run left in the build's cache.
scripts/build.sh build -DZORIVEK_DESKTOP_TESTS=ON -DZORIVEK_SCREEN_READER_TESTS=ON -DZORIVEK_PACKAGE_TESTS=ON \
    -DZORIVEK_SCRIPT_TESTS=ON -DZORIVEK_SITE=
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# Under the sanitizers the game answers a screen reader slower than it waits, and a
# sanitized build is never packaged.
scripts/build.sh build-sanitize -DZORIVEK_SANITIZE=ON -DZORIVEK_DESKTOP_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"

# Usage: read_page_aloud: where a web build's page is at hand, made here or on the
# other release, this release's Orca reads it in this release's browsers.
read_page_aloud() {
    [ -d build-web/site ] || return 0
    scripts/build.sh build -DZORIVEK_SITE="$PWD/build-web/site" >/dev/null
    ctest --test-dir build --output-on-failure --tests-regex '^web_screen_reader_'
}

wait_for distribution
if [ "$release" = 12 ]; then
    # The Windows and web builds, whose page the other release's Orca reads too.
    prefer windows
    wait_for windows
    scripts/windows.sh test
    scripts/web.sh test
elif [ -z "$other" ]; then
    read_page_aloud
fi
if [ -n "$other" ]; then
    wait_for root
    if [ "$other" = 13 ]; then
        scripts/other-release.sh --with build-web/site 13 scripts/test.sh --this-release
    else
        scripts/other-release.sh --out build-web/site 12 scripts/test.sh --this-release
        read_page_aloud
    fi
fi
if [ "${1:-}" != --this-release ] && [ -s "$ZORIVEK_SUMMARY" ]; then
    echo "What played the game and read it aloud:"
    cat "$ZORIVEK_SUMMARY"
fi
