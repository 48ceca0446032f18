#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once as built for
# use, packages included, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (packages and the screen reader aside); then the same
# on the other release, Debian 13 on a Debian 12 machine and 12 on a 13 one, in a
# root of its own on a clean clone; on Debian 12, last, the Windows build under
# Wine and the web build in a headless browser.
# With --this-release, this machine's release alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
release=$(. /etc/os-release && echo "$VERSION_ID")

# The Windows and web builds are made on Debian 12, whose own Qt is the 6.4.2 they
# cross-build and so runs their code generators: here, or on Debian 13 in a Debian 12
# root. Their Qt, where not built yet, and the builds themselves go on meanwhile, on
# what CPU time would otherwise go idle: the Linux tests spend much of their time
# waiting on the desktops they drive. (At nice 19 alone, a nested compositor still
# missed clicks and keys.)
builds=()
logs=()
in_background() {
    logs+=("$(mktemp)")
    # In a session of its own, which ends with the tests if they fail. Where the
    # kernel shares the CPU between sessions first (autogroups), idle priority alone
    # would still give the builds half of it: the session is put at the back as well.
    setsid bash -c 'echo 19 2>/dev/null >/proc/self/autogroup; exec chrt --idle 0 "$@"' bash "$@" >"${logs[-1]}" 2>&1 &
    builds+=($!)
    # Waited for, so that a root they use is left only once they have cleaned it up.
    trap 'for build in "${builds[@]}"; do kill -- -"$build" 2>/dev/null || true; done; wait' EXIT
}
wait_for_builds() {
    local i failed=
    for i in "${!builds[@]}"; do
        wait "${builds[$i]}" || failed=1
        cat "${logs[$i]}"
        rm -f "${logs[$i]}"
    done
    builds=()
    logs=()
    trap - EXIT
    [ -z "$failed" ] || exit 1
}
# Side by side, so that neither's configure, run on one core, leaves the other idle.
if [ "$release" = 12 ]; then
    in_background scripts/windows.sh
    in_background scripts/web.sh
elif [ "$release" = 13 ] && [ "${1:-}" != --this-release ]; then
    in_background scripts/other-release.sh 12 bash -c \
        'scripts/install-deps.sh && { scripts/windows.sh qt & windows=$!; scripts/web.sh qt && wait $windows; }'
fi

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

scripts/build.sh build-sanitize -DZORIVEK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --label-exclude 'package|screen-reader'

if [ "${1:-}" != --this-release ]; then
    case $release in
        12) scripts/other-release.sh 13 scripts/test.sh --this-release ;;
        13) wait_for_builds
            scripts/other-release.sh 12 scripts/test.sh --this-release ;;
        *) echo "Debian $release is neither 12 nor 13: tested on this release alone" ;;
    esac
fi

if [ "$release" = 12 ]; then
    wait_for_builds
    scripts/windows.sh test
    scripts/web.sh test
fi
