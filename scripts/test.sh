#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once as built for
# use, packages included, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (packages and the screen reader aside); then the
# Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

scripts/build.sh build-sanitize -DZORIVEK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --label-exclude 'package|screen-reader'

# The Windows build, cross-built here and tested under Wine.
scripts/windows.sh test
