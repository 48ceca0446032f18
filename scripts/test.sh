#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once as built for
# use, packages included, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (packages and the screen reader aside); the same on
# the other release, Debian 13 on a Debian 12 machine and 12 on a 13 one, in a
# root of its own on a clean clone, side by side with this release's; beside these,
# a distribution's build in a root with only the build's packages; on Debian 12
# the Windows build under Wine and the web build in Chromium, Firefox and
# WebKitGTK, whose page each release's Orca reads. The last lines say what played
# the game and read it, and how long each part took.
# With --this-release, this machine's release alone.
set -euo pipefail
cd "$(dirname "$0")/.."
release=$(. /etc/os-release && echo "$VERSION_ID")
# What the tests say of what played the game and read it aloud, and how long each
# part took, on either release, for the last lines; a caller (the other release's
# run) may keep them instead.
top=
if [ -z "${ZORIVEK_SUMMARY:-}" ]; then
    top=1
    mkdir -p build
    export ZORIVEK_SUMMARY=$PWD/build/summary.txt ZORIVEK_TIMES=$PWD/build/times.txt
    rm -f "$ZORIVEK_SUMMARY" "$ZORIVEK_TIMES"
fi
started=$SECONDS

# The tests of both releases run side by side, each holding its share of the
# machine's time while it runs (tests/harness/machine.py): a unit for each half of
# a core, here and in the other release's root alike.
machine=
if [ -z "${ZORIVEK_MACHINE:-}" ]; then
    machine=$(mktemp -d)
    for unit in $(seq 0 $((2 * $(nproc) - 1))); do
        : >"$machine/unit-$unit"
    done
    export ZORIVEK_MACHINE=$machine
fi

# Usage: idle COMMAND...: behind every test on the machine, of either release, in
# the CPU's queue; the builds and installs go on in the time that the tests spend
# waiting on the desktops and browsers they drive. (At nice 19 alone, a nested
# compositor still missed clicks and keys.)
idle() { chrt --idle 0 "$@"; }
# Usage: at_the_back COMMAND...: idle, and behind the builds that idle does too,
# for work beside the tests that none of them waits for yet: in a session of its
# own, which the kernel puts at the back where it shares the CPU between sessions
# first (autogroups). Waited for, and ended with its caller.
at_the_back() {
    local session status=0
    setsid bash -c 'echo 19 2>/dev/null >/proc/self/autogroup; exec chrt --idle 0 "$@"' bash "$@" &
    session=$!
    trap 'kill -- -$session 2>/dev/null; wait $session; exit 143' TERM
    wait $session || status=$?
    trap - TERM
    return $status
}
# Usage: timed NAME COMMAND...: how long COMMAND took, kept for the last lines.
timed() {
    local name=$1 start=$SECONDS status=0 outcome=
    shift
    "$@" || status=$?
    [ $status = 0 ] || outcome=", failed"
    echo "Debian $release: $name: $((SECONDS - start)) s$outcome" >>"$ZORIVEK_TIMES"
    return $status
}
export -f idle at_the_back timed
export release

# Jobs beside the tests, each waited for by name: builds at the back of the queue,
# and the other release's run.
declare -A jobs logs
# Usage: in_background NAME COMMAND...: at the back, as at_the_back runs it, in a
# session that ends with the tests if they fail.
in_background() {
    local name=$1
    shift
    logs[$name]=$(mktemp)
    setsid bash -c 'echo 19 2>/dev/null >/proc/self/autogroup; exec chrt --idle 0 bash -c "timed \"\$@\"" bash "$@"' \
        bash "$name" "$@" >"${logs[$name]}" 2>&1 &
    jobs[$name]=-$!
}
# Usage: beside NAME COMMAND...: at the tests' own priority and in their session,
# so that what it runs idle stays behind them too; in a process group of its own,
# to be ended whole.
beside() {
    local name=$1
    shift
    logs[$name]=$(mktemp)
    set -m
    timed "$name" "$@" </dev/null >"${logs[$name]}" 2>&1 &
    set +m
    jobs[$name]=-$!
}
# Usage: wait_for NAME...: each job's end, and its log.
wait_for() {
    local name failed=
    for name in "$@"; do
        wait "${jobs[$name]#-}" || failed=1
        cat "${logs[$name]}"
        rm -f "${logs[$name]}"
        unset 'jobs[$name]' 'logs[$name]'
    done
    [ -z "$failed" ] || exit 1
}
# Usage: prefer NAME: that job takes the CPU before the others, where this user
# may raise its priority; elsewhere they go on sharing it.
prefer() {
    local session=${jobs[$1]#-} stat fields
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
# The last lines, on every way out: what played, and how long each part took. A
# job that has not ended is ended, and waited for, so that a root it uses is left
# only once it has cleaned it up.
finish() {
    local status=$? name
    # Whatever fails here, the rest is still said.
    set +e
    for name in "${!jobs[@]}"; do
        kill -- "${jobs[$name]}" 2>/dev/null || true
    done
    wait
    for name in "${!jobs[@]}"; do
        echo "$name, ended unfinished; its last lines:"
        tail -n 20 "${logs[$name]}"
    done
    rm -f "${logs[@]}"
    [ -z "$machine" ] || rm -rf "$machine"
    [ "$top" = 1 ] || exit $status
    if [ -s "$ZORIVEK_SUMMARY" ]; then
        echo "What played the game and read it aloud:"
        cat "$ZORIVEK_SUMMARY"
    fi
    echo "How long each part took, on $(nproc) cores (those beside others overlap them):"
    [ ! -s "$ZORIVEK_TIMES" ] || cat "$ZORIVEK_TIMES"
    echo "The whole test command: $((SECONDS - started)) s"
    exit $status
}
trap finish EXIT

# The other release, tested side by side with this one, unless told otherwise.
other=
if [ "${1:-}" != --this-release ]; then
    case $release in
        12) other=13 ;;
        13) other=12 ;;
        *) echo "Debian $release is neither 12 nor 13: tested on this release alone" ;;
    esac
fi

# What the builds beside the tests need first: they start while the rest is
# installed.
timed "installing what the builds need" idle scripts/install-deps.sh early

# The Windows and web builds are made on Debian 12: the Windows build's Qt is the
# 6.4.2 that Debian 12's own Qt cross-builds and whose code generators it runs, and
# the page is proved with Debian 12's emscripten. Here, or on Debian 13 in a Debian
# 12 root. The other release's root is made and given its packages beside the
# tests (most of that time goes on the network and the disk), and its run starts
# as soon as it can, beside this one's. The page comes first, for each release's
# Orca to read while the rest goes on: on Debian 12 this run builds it and hands it
# to Debian 13's run; on Debian 13 Debian 12's root builds it and hands it out,
# and then makes the Windows build and brings it out at the end.
# Usage: when_told FD: waits until the job beside tells, on FD, that the page is
# built.
when_told() {
    local told
    read -r told <&"$1" && [ "$told" = built ]
}
page=
if [ -n "$other" ]; then
    page_built=$(mktemp -u)
    mkfifo "$page_built"
    # Open both ways, so that telling never waits for the one who listens.
    exec {page}<>"$page_built"
    rm -f "$page_built"
fi
export -f when_told
if [ "$release" = 12 ]; then
    in_background "the Windows build" scripts/windows.sh
    if [ "$other" = 13 ]; then
        beside "Debian 13 beside, in all" bash -c '
            timed "its Debian 13 root made and given its packages" at_the_back scripts/other-release.sh 13 \
                scripts/install-deps.sh &&
            when_told 3 &&
            timed "Debian 13 in its root" scripts/other-release.sh --with build-web/site 13 \
                scripts/test.sh --this-release' 3<&$page
    fi
elif [ "$other" = 12 ]; then
    beside "Debian 12 beside, in all" bash -c '
        { timed "its Debian 12 root made and given its packages" at_the_back scripts/other-release.sh 12 \
              scripts/install-deps.sh &&
          timed "the web build, in the Debian 12 root" idle scripts/other-release.sh --out build-web/site 12 \
              scripts/web.sh; } && echo built >&3 || { echo failed >&3; exit 1; }
        timed "Debian 12 in its root" scripts/other-release.sh --out build-windows/dist --out build-windows/tests 12 \
            scripts/test.sh --this-release' 3>&$page
fi
# A distribution's build of this release, on a machine with only the build's own
# packages: in a root of its own, made once and copied fresh for each run.
in_background "a distribution's build" scripts/other-release.sh --fresh "$release" \
    bash tests/packaging/distribution_build.sh .
timed "installing what the tests need" idle scripts/install-deps.sh

if [ "$release" = 12 ]; then
    # The page first: the other release's Orca reads it too.
    timed "the web build" idle scripts/web.sh
    [ -z "$page" ] || echo built >&$page
fi

# The page is read aloud last (read_page_aloud), once its site is this run's: not
# here from the site that an earlier run left in the build's cache.
options=(-DZORIVEK_DESKTOP_TESTS=ON -DZORIVEK_SCREEN_READER_TESTS=ON -DZORIVEK_PACKAGE_TESTS=ON
         -DZORIVEK_SCRIPT_TESTS=ON -DZORIVEK_SITE=)
timed "the build" idle scripts/build.sh build "${options[@]}" -DZORIVEK_WINDOWS_BUILD=
timed "the tests" ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# Under the sanitizers the game answers a screen reader slower than it waits, and a
# sanitized build is never packaged.
timed "the sanitized build" idle scripts/build.sh build-sanitize -DZORIVEK_SANITIZE=ON -DZORIVEK_DESKTOP_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    timed "the sanitized tests" ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"

# Usage: read_page_aloud: where a web build's page is at hand, made here or on the
# other release, this release's Orca reads it in this release's browsers.
read_page_aloud() {
    [ -d build-web/site ] || return 0
    idle scripts/build.sh build -DZORIVEK_SITE="$PWD/build-web/site" >/dev/null
    timed "the page read aloud" ctest --test-dir build --output-on-failure --tests-regex '^web_screen_reader_'
}
# Usage: under_wine_10: on Debian 13, where the Windows build made on Debian 12 is
# at hand, its look under Wine 10's theme and what a UI Automation client is told.
under_wine_10() {
    [ "$release" = 13 ] && [ -d build-windows/dist ] && [ -d build-windows/tests ] || return 0
    idle scripts/build.sh build -DZORIVEK_WINDOWS_BUILD="$PWD/build-windows" >/dev/null
    timed "the Windows build under Wine 10" ctest --test-dir build --output-on-failure --tests-regex '^windows_'
}

if [ "$release" = 12 ]; then
    timed "the page's tests" scripts/web.sh test
    prefer "the Windows build"
    wait_for "the Windows build"
    timed "the Windows build's tests" scripts/windows.sh test
elif [ "$other" = 12 ]; then
    # The page that Debian 12's root built, while its run goes on.
    when_told $page
    read_page_aloud
elif [ -z "$other" ]; then
    read_page_aloud
    under_wine_10
fi
wait_for "a distribution's build"
# The Windows build under Debian 13's Wine 10, whose default theme stands in for a
# themed Windows 10 or 11: in the root here, once the build and the root's own
# run are done; on Debian 13, once Debian 12's root has brought the build out.
if [ "$other" = 13 ]; then
    wait_for "Debian 13 beside, in all"
    timed "the Windows build under Wine 10, in the Debian 13 root" scripts/other-release.sh --with build-windows/dist \
        --with build-windows/tests 13 bash -c 'scripts/install-deps.sh &&
            ZORIVEK_BUILD_TARGETS=close_window scripts/build.sh build -DZORIVEK_DESKTOP_TESTS=ON \
                -DZORIVEK_SCREEN_READER_TESTS=ON -DZORIVEK_WINDOWS_BUILD="$PWD/build-windows" >/dev/null &&
            ctest --test-dir build --output-on-failure --tests-regex "^windows_"'
elif [ "$other" = 12 ]; then
    wait_for "Debian 12 beside, in all"
    under_wine_10
fi
