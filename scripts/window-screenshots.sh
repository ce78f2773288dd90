#!/usr/bin/env bash
# Screenshots of Korvu's window in the states a new user meets first.
#
#   scripts/window-screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
#
# 1. The real standalone app in a window on a virtual display (Xvfb with a
#    window manager), at 75 %, 100 % and 200 % (the size the user last chose,
#    preset in a private home folder), playing a default phrase, and at 100 %
#    with a 16-bar phrase, zoomed out and then zoomed in with Ctrl + wheel.
# 2. Headless drawings of the same window (korvu-window-snapshots): the
#    scales, a 16-bar phrase zoomed out and in, and a one-beat card with its
#    tooltip showing.
# Needs xvfb, openbox, xdotool and imagemagick (import).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/build/window-screenshots}
mkdir -p "$out"

cmake --build "$build" --target korvu-window-snapshots Korvu_Standalone --parallel 2 >/dev/null
"$build/tools/korvu-window-snapshots" "$out/headless"

app="$build/Korvu_artefacts/Release/Standalone/Korvu"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
settings_dir="$home/.config/Oskel/Korvu"
mkdir -p "$settings_dir"

# One session of the app on its own display: $1 = window scale, $2 = file name,
# $3 = what to do in the window before the screenshot (xdotool commands run by sh).
shoot() {
    local scale=$1 name=$2 actions=${3:-}
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="windowScale" val="%s"/>\n</PROPERTIES>\n' "$scale" \
        > "$settings_dir/Window.settings"
    HOME="$home" SCALE="$scale" OUT="$out/$name" APP="$app" ACTIONS="$actions" \
        xvfb-run -a -s "-screen 0 2560x1600x24" sh -c '
            openbox >/dev/null 2>&1 &
            sleep 1
            "$APP" >/dev/null 2>&1 &
            app=$!
            for _ in $(seq 40); do
                win=$(xdotool search --onlyvisible --name "^Korvu$" 2>/dev/null | head -1 || true)
                [ -n "$win" ] && break
                sleep 0.25
            done
            sleep 3
            # xwininfo gives the client area; xdotool'"'"'s geometry may include the frame.
            X=$(xwininfo -id "$win" | awk "/Absolute upper-left X/ {print \$4}")
            Y=$(xwininfo -id "$win" | awk "/Absolute upper-left Y/ {print \$4}")
            # A point of the 1140 x 660 layout, in screen pixels.
            at() { echo "$(awk "BEGIN { printf \"%d %d\", $X + $1 * $SCALE, $Y + $2 * $SCALE }")"; }
            eval "$ACTIONS"
            sleep 1
            import -window "$win" "$OUT"
            kill -INT $app; wait $app 2>/dev/null || true
        '
    echo "wrote $out/$name"
}

play='xdotool mousemove $(at 570 20) key space; sleep 1.5'
sixteen_bars='for i in $(seq 8); do xdotool mousemove $(at 786 27) click 1; sleep 0.15; done; xdotool mousemove $(at 570 300)'
zoom_in='xdotool keydown ctrl; for i in $(seq 12); do xdotool click 4; sleep 0.05; done; xdotool keyup ctrl'

shoot 0.75 window-75.png "$play"
shoot 1.0 window-100.png "$play"
shoot 2.0 window-200.png "$play"
shoot 1.0 window-16-bars-whole.png "$sixteen_bars"
shoot 1.0 window-16-bars-close.png "$sixteen_bars; sleep 0.5; $zoom_in"
echo "screenshots in $out"
