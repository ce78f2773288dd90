#!/usr/bin/env bash
# scripts/install.sh puts every file where hosts and desktops look, in a form
# they can load; a second install replaces the first; scripts/uninstall.sh
# takes exactly those files away and leaves the user's other plug-ins, tools,
# launchers and icons alone. Runs in a home folder of its own.
# Usage: install_roundtrip.sh PROJECT_ROOT BUILD_DIR
set -euo pipefail
root="$1"
build_dir="$2"

source "$root/tests/plugin/bundle_checks.sh"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unset XDG_DATA_HOME

# Someone else's things, in every folder Korvu installs into.
mkdir -p "$home/.vst3/Other.vst3/Contents/x86_64-linux" "$home/.lv2/Other.lv2" "$home/.local/bin" \
         "$home/.local/share/applications" "$home/.local/share/icons/hicolor/128x128/apps"
echo other > "$home/.vst3/Other.vst3/Contents/x86_64-linux/Other.so"
echo other > "$home/.lv2/Other.lv2/manifest.ttl"
printf '#!/bin/sh\n' > "$home/.local/bin/other-tool"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other-tool\n' > "$home/.local/share/applications/other.desktop"
cp "$root/resources/AppIconSmall.png" "$home/.local/share/icons/hicolor/128x128/apps/other.png"
snapshot() { (cd "$home" && find . \( -type f -o -type l \) -print0 | sort -z | xargs -0 sha256sum); }
before=$(snapshot)

install_korvu() { HOME="$home" KORVU_BUILD_DIR="$build_dir" bash "$root/scripts/install.sh" --no-build; }

install_korvu > /dev/null
install_korvu > "$home/second-install.log" || fail "installing over an existing installation failed"
rm "$home/second-install.log"

# The bundles, whole and loadable-looking, from their installed places.
artefacts="$build_dir/Korvu_artefacts/Release"
check_vst3_bundle "$home/.vst3/Korvu.vst3"
check_lv2_bundle "$home/.lv2/Korvu.lv2"
diff -r "$artefacts/VST3/Korvu.vst3" "$home/.vst3/Korvu.vst3" > /dev/null || fail "the installed VST3 differs from the built one"
diff -r "$artefacts/LV2/Korvu.lv2" "$home/.lv2/Korvu.lv2" > /dev/null || fail "the installed LV2 differs from the built one"
find "$home/.vst3/Korvu.vst3" "$home/.lv2/Korvu.lv2" -name '*.installing-*' | grep -q . && fail "a staging copy was left behind"

# The two programs: executable, every library found, and the tool runs from there.
for program in Korvu korvu-cli; do
    path="$home/.local/bin/$program"
    [ -x "$path" ] || fail "$path is not an executable file"
    if ldd "$path" | grep -q 'not found'; then
        fail "$path needs libraries that are not found: $(ldd "$path" | grep 'not found' | tr '\n' ' ')"
    fi
done
cmp -s "$artefacts/Standalone/Korvu" "$home/.local/bin/Korvu" || fail "the installed standalone app differs from the built one"
json=$(cd / && "$home/.local/bin/korvu-cli" generate --seed 4242 --bars 4)
grep -q '"seed": *4242' <<< "$json" || fail "the installed korvu-cli did not generate a phrase: $json"

# The launcher names the installed app and an icon that exists at the size its folder says.
desktop="$home/.local/share/applications/audio.oskel.Korvu.desktop"
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -qx "Exec=\"$home/.local/bin/Korvu\"" "$desktop" || fail "the desktop entry does not start $home/.local/bin/Korvu: $(grep Exec= "$desktop")"
grep -qx 'Icon=audio.oskel.Korvu' "$desktop" || fail "the desktop entry names another icon"
icon="$home/.local/share/icons/hicolor/128x128/apps/audio.oskel.Korvu.png"
[ -f "$icon" ] || fail "no icon at $icon"
size=$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$icon") || fail "$icon is not a PNG"
[ "$size" = 128x128 ] || fail "the icon is $size, in the 128x128 folder"

installed=$(cd "$home" && find . \( -type f -o -type l \) | grep -c -i korvu)
echo "installed: $installed files under a private home"

HOME="$home" bash "$root/scripts/uninstall.sh" > /dev/null
after=$(snapshot)
if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "after removal the home folder differs from before the installation (above: < before, > after)"
fi
left=$(cd "$home" && find . -iname '*korvu*')
[ -z "$left" ] || fail "left behind after removal: $left"

# Removing again finds nothing and still succeeds.
HOME="$home" bash "$root/scripts/uninstall.sh" | grep -q 'not installed' || fail "a second removal did not say Korvu is not installed"

echo "install and removal ok"
