#!/usr/bin/env bash
# The plug-in build produces loadable bundles: a VST3 with its shared object
# and an LV2 with its manifest, plug-in description and shared object. The LV2
# data carries the version from VERSION at the project root and Oskel's
# address and web site.
# Usage: check_bundles.sh ARTEFACTS_DIR PROJECT_ROOT
set -euo pipefail
artefacts="$1"
root="$2"

source "$(dirname "${BASH_SOURCE[0]}")/bundle_checks.sh"

check_vst3_bundle "$artefacts/VST3/Korvu.vst3"
check_lv2_bundle "$artefacts/LV2/Korvu.lv2"
[ -x "$artefacts/Standalone/Korvu" ] || fail "no standalone binary"

# JUCE writes the last two parts of the version as the LV2 minor and micro
# versions, and the whole of it as the release.
lv2="$artefacts/LV2/Korvu.lv2"
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || fail "VERSION holds '$version', not major.minor.patch"
minor="${BASH_REMATCH[2]}"
micro="${BASH_REMATCH[3]}"

ttl=$(cat "$lv2"/*.ttl)
expect_ttl() {
    local pattern="$1" what="$2"
    grep -Eq "$pattern" <<< "$ttl" || fail "the LV2 data has no $what (looked for /$pattern/)"
}
expect_ttl "lv2:minorVersion $minor ;" "minor version $minor"
expect_ttl "lv2:microVersion $micro ;" "micro version $micro"
expect_ttl "doap:revision \"${version//./\\.}\" ;" "release $version"
expect_ttl 'foaf:mbox <mailto:support@oskel\.audio> ;' "mailbox mailto:support@oskel.audio"
expect_ttl 'foaf:homepage <https://oskel\.audio> ;' "home page https://oskel.audio"
if grep -q 'foaf:mbox <>' <<< "$ttl"; then
    fail "the LV2 data still has an empty mailbox"
fi
echo "bundles ok (LV2 version $version: minor $minor, micro $micro)"
