#!/usr/bin/env bash
# The plug-in build produces loadable bundles: a VST3 with its shared object
# and an LV2 with its manifest, plug-in description and shared object.
set -euo pipefail
artefacts="$1"

fail() { echo "FAIL: $*" >&2; exit 1; }

vst3_so="$artefacts/VST3/Korvu.vst3/Contents/x86_64-linux/Korvu.so"
[ -f "$vst3_so" ] || fail "no VST3 shared object at $vst3_so"
exports() { nm -D --defined-only "$1" | awk '{ print $3 }'; }
exports "$vst3_so" | grep -x GetPluginFactory > /dev/null || fail "the VST3 exports no GetPluginFactory"

lv2="$artefacts/LV2/Korvu.lv2"
[ -f "$lv2/manifest.ttl" ] || fail "no LV2 manifest"
grep -q '<https://oskel.audio/plugins/korvu>' "$lv2/manifest.ttl" || fail "the LV2 URI is not absolute in the manifest"
lv2_binary=$(sed -n 's/.*lv2:binary <\([^>]*\)>.*/\1/p' "$lv2/manifest.ttl" | head -n 1)
[ -n "$lv2_binary" ] && [ -f "$lv2/$lv2_binary" ] || fail "the LV2 manifest names no shared object that exists"
exports "$lv2/$lv2_binary" | grep -x lv2_descriptor > /dev/null || fail "the LV2 exports no lv2_descriptor"

[ -x "$artefacts/Standalone/Korvu" ] || fail "no standalone binary"
echo "bundles ok"
