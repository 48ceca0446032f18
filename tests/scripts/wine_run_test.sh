#!/usr/bin/env bash
# scripts/wine-run.sh hands a program its arguments and the Qt variables whole:
# blanks, quotes, backslashes and what cmd would take as its own included.
# Usage: wine_run_test.sh PRINT_ARGUMENTS_EXE
set -euo pipefail
arguments=("two words" 'say "hi"' '"' 'a\b\\"c' '100% & <more> | (less) ^ !x!' 'end\' '')
value='scale "2" & 50% of C:\Program Files\'
status=0
output=$(QT_ZORIVEK_PROBE=$value "$(dirname "$0")/../../scripts/wine-run.sh" "$1" "${arguments[@]}" | tr -d '\r') || status=$?
expected=$(printf '[%s]\n' "$value" "${arguments[@]}")
if [ "$status" != 0 ] || [ "$output" != "$expected" ]; then
    echo "FAIL: the program ended with status $status, handed other arguments or another value:" >&2
    diff <(echo "$expected") <(echo "$output") >&2 || true
    exit 1
fi
echo "arguments and Qt variable handed over whole: ${#arguments[@]} arguments"
