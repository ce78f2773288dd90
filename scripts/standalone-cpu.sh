#!/usr/bin/env bash
# What the standalone app costs while it plays, as `top` shows it: the app on
# a JACK server (jackd's dummy backend, 48 kHz, 256-sample periods) on a
# virtual display with a window manager, the window open. It reads the whole
# process and its busiest threads for SECONDS (default 20) stopped, then as
# long again playing (Space starts the phrase).
# Usage: scripts/standalone-cpu.sh [PATH/TO/Korvu] [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${1:-$root/build/Korvu_artefacts/Release/Standalone/Korvu}"
seconds="${2:-20}"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in jackd jack_wait jack_connect jack_midi_dump xdotool xvfb-run openbox top; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
[ -x "$app" ] || fail "no app at $app (build it first)"

if [ -z "${KORVU_ON_VIRTUAL_DISPLAY:-}" ]; then
    KORVU_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$app" "$seconds"
fi
source "$root/tests/app/private_desktop.sh"

settings="$home/.config/Oskel/Korvu/Korvu.settings"
choose_jack_in_settings "$settings"

export JACK_DEFAULT_SERVER="korvu-cpu-$$"
. "$(dirname "$0")/jack-registry.sh"
clear_stale_jack_registry
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null || fail "jackd did not start: $(tail -n 3 "$work/jackd.log")"

HOME="$home" "$app" > "$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
window=$(xdotool search --sync --onlyvisible --name '^Korvu$' | head -n 1)
[ -n "$window" ] || fail "no Korvu window on the display"
sleep 3

# top's per-thread view: the process total, then each thread over 0.5 %.
measure() {
    local label="$1"
    top -b -d "$seconds" -n 2 -p "$app_pid" | awk -v pid="$app_pid" '$1 == pid { cpu = $9 } END { printf "%s", cpu }' > "$work/total"
    top -H -b -d "$seconds" -n 2 -p "$app_pid" > "$work/threads"
    echo "$label: the app $(cat "$work/total") % of one core over ${seconds} s; busiest threads:"
    awk -v pid="$app_pid" 'BEGIN { block = 0 } /^top -/ { block++ }
        block == 2 && $1 ~ /^[0-9]+$/ && $9 + 0 >= 0.5 {
            name = ($1 == pid) ? "message thread" : $12 " (" $1 ")"
            printf "    %-22s %5s %%\n", name, $9 }' "$work/threads"
}

xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 4 4 click 1
sleep 1
measure "stopped"
stdbuf -oL jack_midi_dump korvu-cpu-monitor > "$work/midi.log" 2>&1 &
pids+=($!)
sleep 1
jack_connect "Korvu MIDI:midi_out" "korvu-cpu-monitor:input" || fail "no Korvu MIDI port to watch"
xdotool key space
sleep 1
measure "playing"
notes=$(grep -c 'note on' "$work/midi.log" || true)
[ "$notes" -gt 0 ] || fail "Space did not start the phrase: no note reached Korvu's MIDI port"
echo "    ($notes note-ons reached Korvu's MIDI port while it played)"
xdotool key space
kill -INT "$app_pid"
wait_for_exit cpu 2> /dev/null || true
