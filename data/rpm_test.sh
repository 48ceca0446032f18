#!/usr/bin/env bash
# Builds the RPM package and checks it as RPM distributions do: rpmlint finds no
# error but the missing signature, which is the distributor's to add.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G RPM -B "$out" >/dev/null)
rpm=$(ls "$out"/*.rpm)
[ "$(basename "$rpm")" = zorivek-1.0.0.0-1.x86_64.rpm ] || fail "package named $(basename "$rpm")"
query() { rpm -qp --queryformat "$1" "$rpm"; }
[ "$(query '%{LICENSE}')" = MIT ] || fail "licence $(query '%{LICENSE}')"
[ "$(query '%{SUMMARY}')" = "Physics crossword in Russian" ] || fail "summary $(query '%{SUMMARY}')"
query '%{DESCRIPTION}' | grep -q 'crossword on heat' || fail "description: $(query '%{DESCRIPTION}')"
rpm -qpR "$rpm" | grep -qx 'font(liberationsansnarrow)' || fail "no Requires on the cells' face"
# The system's folders belong to the system's packages.
owned=$(rpm -qpl "$rpm")
for folder in /usr/share/icons /usr/share/icons/hicolor /usr/share/applications /usr/share/metainfo \
    /usr/share/man/man1 /usr/share/doc; do
    ! grep -qx "$folder" <<<"$owned" || fail "the package owns $folder"
done
rpm2cpio "$rpm" | (cd "$out" && cpio -id --quiet ./usr/bin/zorivek)
file "$out/usr/bin/zorivek" | grep -q ', stripped' || fail "the program is not stripped"

report=$(rpmlint -c "$(dirname "$0")/rpmlint.toml" "$rpm" 2>&1) || true
echo "$report"
errors=$(grep ': E: ' <<<"$report" | grep -v ': E: no-signature' || true)
[ -z "$errors" ] || fail "rpmlint finds errors:
$errors"
echo "package $(basename "$rpm") is sound"
