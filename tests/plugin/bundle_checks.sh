# Checks that a plug-in bundle looks loadable: its shared object exists and
# exports the entry point its format's hosts look up. Sourced by the bundle
# and install tests.

fail() { echo "FAIL: $*" >&2; exit 1; }

exported_symbols() { nm -D --defined-only "$1" | awk '{ print $3 }'; }

# check_vst3_bundle PATH/Korvu.vst3
check_vst3_bundle() {
    local so="$1/Contents/x86_64-linux/Korvu.so"
    [ -f "$so" ] || fail "no VST3 shared object at $so"
    exported_symbols "$so" | grep -x GetPluginFactory > /dev/null || fail "$so exports no GetPluginFactory"
}

# check_lv2_bundle PATH/Korvu.lv2
check_lv2_bundle() {
    local lv2="$1" binary
    [ -f "$lv2/manifest.ttl" ] || fail "no LV2 manifest in $lv2"
    grep -q '<https://oskel.audio/plugins/korvu>' "$lv2/manifest.ttl" || fail "the LV2 URI is not absolute in $lv2/manifest.ttl"
    binary=$(sed -n 's/.*lv2:binary <\([^>]*\)>.*/\1/p' "$lv2/manifest.ttl" | head -n 1)
    [ -n "$binary" ] && [ -f "$lv2/$binary" ] || fail "the LV2 manifest in $lv2 names no shared object that exists"
    exported_symbols "$lv2/$binary" | grep -x lv2_descriptor > /dev/null || fail "$lv2/$binary exports no lv2_descriptor"
}
