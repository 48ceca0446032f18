#!/usr/bin/env bash
# Builds the RPM package and checks it as RPM distributions do: rpmlint finds no
# error but the missing signature, and no warning but two accepted ones.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A step that stops the test names itself.
trap 'status=$?; echo "FAIL: line $LINENO: $BASH_COMMAND exited with $status" >&2' ERR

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
# Through a file: Debian 13's cpio stops reading once it has the one file, and
# rpm2cpio, still writing into the pipe, died of SIGPIPE now and then.
rpm2cpio "$rpm" >"$out/payload.cpio"
(cd "$out" && cpio -id --quiet ./usr/bin/zorivek <payload.cpio)
file "$out/usr/bin/zorivek" | grep -q ', stripped' || fail "the program is not stripped"

report=$(rpmlint -c "$(dirname "$0")/rpmlint.toml" "$rpm" 2>&1) || true
echo "$report"
# What stays, and why: the signature is the distributor's to add; the project has
# no web address to name; and rpmlint 2.4 files manual pages under their section
# number rather than their name, so it never finds the one for the program.
accepted='^zorivek\.x86_64: (E: no-signature|W: no-url-tag|W: no-manual-page-for-binary zorivek)$'
new_findings=$(grep -E ': [EW]: ' <<<"$report" | grep -Ev "$accepted" || true)
[ -z "$new_findings" ] || fail "rpmlint finds:
$new_findings"
echo "package $(basename "$rpm") is sound"
