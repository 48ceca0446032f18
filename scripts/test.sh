#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once as built for
# use, packages included, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (packages and the screen reader aside); on Debian 12,
# the Windows build under Wine and the web build in a headless browser. Then the
# same on the other release, Debian 13 on a Debian 12 machine and 12 on a 13 one,
# in a root of its own on a clean clone.
# With --this-release, this machine's release alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
release=$(. /etc/os-release && echo "$VERSION_ID")

# The Windows and web builds are made on Debian 12, whose own Qt is the 6.4.2 they
# cross-build and so runs their code generators. Where their Qt is not built yet,
# it builds meanwhile, on what CPU time would otherwise go idle: the Linux tests
# spend much of their time waiting on the desktops they drive. (At nice 19 alone,
# a nested compositor still missed clicks and keys.)
qt_builds=
if [ "$release" = 12 ]; then
    qt_log=$(mktemp)
    # In a process group of its own, which ends with the tests if they fail.
    setsid chrt --idle 0 bash -c 'scripts/windows.sh qt && scripts/web.sh qt' >"$qt_log" 2>&1 &
    qt_builds=$!
    trap 'kill -- -"$qt_builds" 2>/dev/null || true' EXIT
fi

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

scripts/build.sh build-sanitize -DZORIVEK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --label-exclude 'package|screen-reader'

if [ -n "$qt_builds" ]; then
    wait "$qt_builds" || { cat "$qt_log"; exit 1; }
    trap - EXIT
    cat "$qt_log"
    scripts/windows.sh test
    scripts/web.sh test
fi

[ "${1:-}" = --this-release ] && exit 0
case $release in
    12) scripts/other-release.sh 13 scripts/test.sh --this-release ;;
    13) scripts/other-release.sh 12 scripts/test.sh --this-release ;;
    *) echo "Debian $release is neither 12 nor 13: tested on this release alone" ;;
esac
