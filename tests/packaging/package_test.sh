#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian's own tools do: lintian finds
# no error or warning, the program is stripped and hardened, and it carries its
# version, its dependencies and its files.
set -euo pipefail
build=$1
id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/zorivek_*.deb)
[ "$(basename "$deb")" = zorivek_1.0.0.0_amd64.deb ] || fail "package named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.0.0 ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section $(dpkg-deb -f "$deb" Section)"
depends=$(dpkg-deb -f "$deb" Depends)
# Whatever the user sees comes as a dependency, never only as a recommendation.
for needed in libqt6widgets6 qt6-qpa-plugins fonts-liberation qt6-translations-l10n qt6-wayland; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] || fail "it recommends $(dpkg-deb -f "$deb" Recommends)"
files=$(dpkg-deb -c "$deb")
for path in ./usr/bin/zorivek ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/doc/zorivek/copyright ./usr/share/doc/zorivek/changelog.gz \
    ./usr/share/man/man1/zorivek.1.gz; do
    grep -q " $path\$" <<<"$files" || fail "package lacks $path"
done

dpkg-deb -x "$deb" "$out/root"
# AppStream 1.0 warns of a component without a web site, which the game has none of,
# and lintian reports that warning as one tag of its own: it is accepted only while
# the validator finds nothing else.
found=$(appstreamcli validate-tree --no-net "$out/root" | grep -E '^ *[EW]: ' || true)
others=$(grep -v ': url-homepage-missing$' <<<"$found" || true)
[ -z "$others" ] || fail "AppStream finds: $others"
accepted=()
[ -z "$found" ] || accepted=(--suppress-tags appstream-metadata-validation-failed)
lintian --fail-on error,warning -EviIL +pedantic "${accepted[@]}" "$deb" || fail "lintian rejects the package"

program=$out/root/usr/bin/zorivek
file "$program" | grep -q ', stripped' || fail "the program is not stripped: $(file "$program")"
bash "$(dirname "$0")/check_hardened.sh" "$program" || fail "the program is not hardened"
zcat "$out/root/usr/share/doc/zorivek/changelog.gz" | head -n1 | grep -q '^zorivek (1\.0\.0\.0) ' ||
    fail "the changelog does not begin with 1.0.0.0"
echo "package $(basename "$deb") is sound"
