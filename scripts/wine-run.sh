#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, as CTest's emulator: in the
# build's own prefix, with the Qt variables that Wine would drop set inside it,
# and Qt Test's results, which go to the debugger stream there, on stdout.
set -euo pipefail
program=$1
shift
export WINEPREFIX=${ZORIVEK_WINEPREFIX:?the Wine prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
settings=""
while IFS='=' read -r name value; do
    settings+="set $name=$value&& "
done < <(env | grep '^QT_' || true)
results=$(mktemp --suffix=.txt)
trap 'rm -f "$results"' EXIT
status=0
if [[ $(basename "$program") == *_test.exe ]]; then
    wine cmd /c "${settings}$(winepath -w "$program") $* -o $(winepath -w "$results"),txt" </dev/null || status=$?
    cat "$results"
else
    wine cmd /c "${settings}$(winepath -w "$program") $*" </dev/null || status=$?
fi
exit $status
