#!/usr/bin/env bash
# Installs Korvu for the user who runs it, where Linux hosts and desktops look:
#   ~/.vst3/Korvu.vst3                 the VST3 plug-in
#   ~/.lv2/Korvu.lv2                   the LV2 plug-in
#   ~/.local/bin/Korvu                 the standalone app
#   ~/.local/bin/korvu-cli             the command-line tool
#   ~/.local/share/applications/audio.oskel.Korvu.desktop
#   ~/.local/share/icons/hicolor/128x128/apps/audio.oskel.Korvu.png
# Builds first (Release, in build/ or $KORVU_BUILD_DIR) unless --no-build.
#
#   scripts/install.sh [--no-build]
#   scripts/install.sh --remove        takes exactly those files away again
#                                      (scripts/uninstall.sh does the same)
#
# Everything goes under $HOME; nothing needs root except installing the build
# packages. Folders are created when missing and left in place on removal.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

remove=false
build=true
for arg in "$@"; do
    case "$arg" in
        --remove) remove=true ;;
        --no-build) build=false ;;
        -h|--help) sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "install.sh: unknown option '$arg' (try --help)" >&2; exit 1 ;;
    esac
done

home="${HOME:?HOME is not set}"
app_id="audio.oskel.Korvu"
icon_size=128

vst3="$home/.vst3/Korvu.vst3"
lv2="$home/.lv2/Korvu.lv2"
app="$home/.local/bin/Korvu"
cli="$home/.local/bin/korvu-cli"
desktop="$home/.local/share/applications/$app_id.desktop"
icon="$home/.local/share/icons/hicolor/${icon_size}x${icon_size}/apps/$app_id.png"
installed=("$vst3" "$lv2" "$app" "$cli" "$desktop" "$icon")

if $remove; then
    removed=0
    for path in "${installed[@]}"; do
        if [ -e "$path" ] || [ -L "$path" ]; then
            rm -rf -- "$path"
            echo "removed $path"
            removed=$((removed + 1))
        fi
    done
    [ "$removed" -gt 0 ] || echo "Korvu is not installed under $home"
    exit 0
fi

cd "$root"
build_dir="${KORVU_BUILD_DIR:-build}"
artefacts="$build_dir/Korvu_artefacts/Release"

if $build; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        bash scripts/install-deps.sh
        cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
    fi
    cmake --build "$build_dir" --parallel "${KORVU_JOBS:-$(nproc)}" \
        --target Korvu_VST3 Korvu_LV2 Korvu_Standalone korvu-cli
fi

built_vst3="$artefacts/VST3/Korvu.vst3"
built_lv2="$artefacts/LV2/Korvu.lv2"
built_app="$artefacts/Standalone/Korvu"
built_cli="$build_dir/tools/korvu-cli"
# The window icon the app shows, 128 by 128 pixels.
icon_png="resources/AppIconSmall.png"
for path in "$built_vst3" "$built_lv2" "$built_app" "$built_cli" "$icon_png"; do
    if [ ! -e "$path" ]; then
        echo "install.sh: $path is missing; build first (or drop --no-build)" >&2
        exit 1
    fi
done

# Each file is written beside its destination and renamed over it, so a
# running Korvu or a host that has the plug-in open never sees half a file.
staging() { printf '%s.installing-%s' "$1" "$$"; }

place_bundle() {
    local from="$1" to="$2" next
    next="$(staging "$to")"
    mkdir -p "$(dirname "$to")"
    rm -rf -- "$next"
    cp -R -- "$from" "$next"
    rm -rf -- "$to"
    mv -- "$next" "$to"
}

place_file() {
    local from="$1" to="$2" mode="$3" next
    next="$(staging "$to")"
    mkdir -p "$(dirname "$to")"
    install -m "$mode" -- "$from" "$next"
    mv -f -- "$next" "$to"
}

# A desktop-entry string: the path in double quotes, with the characters the
# Exec key reserves escaped, and backslashes doubled for the string itself.
quoted_exec() { printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\\\&/g')"; }

write_desktop_entry() {
    local next
    next="$(staging "$desktop")"
    mkdir -p "$(dirname "$desktop")"
    cat > "$next" <<ENTRY
[Desktop Entry]
Type=Application
Name=Korvu
GenericName=Chord Progression Generator
Comment=Generate chord progressions and play them as MIDI
Exec=$(quoted_exec "$app")
Icon=$app_id
Terminal=false
Categories=AudioVideo;Audio;Midi;
Keywords=chords;progression;MIDI;music;
StartupWMClass=Korvu
ENTRY
    chmod 644 "$next"
    mv -f -- "$next" "$desktop"
}

place_bundle "$built_vst3" "$vst3"
place_bundle "$built_lv2" "$lv2"
place_file "$built_app" "$app" 755
place_file "$built_cli" "$cli" 755
write_desktop_entry
place_file "$icon_png" "$icon" 644

for path in "${installed[@]}"; do
    echo "installed $path"
done
case ":${PATH:-}:" in
    *":$home/.local/bin:"*) ;;
    *) echo "note: $home/.local/bin is not on PATH; the desktop entry works regardless" ;;
esac
