#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, as CTest's emulator: in the
# build's own prefix, with the Qt variables set inside it, and Qt Test's results,
# which go to the debugger stream there, on stdout.
set -euo pipefail
program=$1
shift
export WINEPREFIX=${ZORIVEK_WINEPREFIX:?the Wine prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine hands a program no variable whose name starts with QT_, but gives it
# WINEQT_X as QT_X. The arguments Wine quotes for the program's command line itself.
while IFS= read -r -d '' setting; do
    export "WINE$setting"
done < <(env -0 | grep -z '^QT_' || true)
if [[ $(basename "$program") == *_test.exe ]]; then
    results=$(mktemp --suffix=.txt)
    trap 'rm -f "$results"' EXIT
    status=0
    wine "$program" "$@" -o "$(winepath -w "$results"),txt" </dev/null || status=$?
    cat "$results"
    exit $status
fi
exec wine "$program" "$@" </dev/null
