#!/usr/bin/env bash
# Builds and tests the game as a distribution's packaging does, on a machine that
# has only the build's own packages (scripts/install-deps.sh play) and the
# distribution's build tools: CMake configured as Debian's debhelper configures
# it, with the distribution's own compiler flags and no build type of the
# project's, built, and tested by CTest as dh_auto_test runs it, with a home
# that does not exist and no display. The tests that need more of the machine
# are not asked for, and so not built.
# Usage: distribution_build.sh SOURCE-FOLDER (as root or with sudo, where the
# packages are still to be installed)
set -euo pipefail
source_dir=$(realpath "$1")
bash "$source_dir/scripts/install-deps.sh" play
# What every Debian build machine has (build-essential's), for dpkg-buildflags.
command -v dpkg-buildflags >/dev/null || {
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dpkg-dev
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
export HOME=/nonexistent
# The flags as debhelper takes them: from dpkg-buildflags, into the environment.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
build=$work/obj-x86_64-linux-gnu
cmake -S "$source_dir" -B "$build" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_VERBOSE_MAKEFILE=ON -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_SYSCONFDIR=/etc -DCMAKE_INSTALL_LOCALSTATEDIR=/var \
    -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; exit 1; }
# As dh_auto_test runs CTest: every core, verbose, failures shown whole.
CTEST_OUTPUT_ON_FAILURE=1 ctest --test-dir "$build" --parallel "$(nproc)" >"$work/test.log" 2>&1 ||
    { cat "$work/test.log" >&2; exit 1; }
# A distribution's newer compiler may warn where ours does not: no warning may
# stop its build.
if grep -qE -- '-Werror( |$)' "$work/build.log"; then
    echo "FAIL: warnings are errors in a distribution's build" >&2
    exit 1
fi
echo "a distribution's build with only the build's packages: $(grep -c 'Test *#' "$work/test.log") tests passed"
