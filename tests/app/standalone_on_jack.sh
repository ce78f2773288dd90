#!/usr/bin/env bash
# The standalone app on JACK, against a real JACK server (jackd's dummy
# backend) on a virtual display, with a home folder of its own:
#   1. Settings that choose JACK, but no server yet: the app falls back, and
#      on quitting still keeps JACK as the choice.
#   2. Server up, app started from those settings: its audio ports appear and
#      are connected to the system playback, the JACK MIDI port appears, and
#      a chord played on the computer keyboard arrives there as note-on and
#      note-off messages. Quitting keeps JACK.
#   3. Started again from what it saved: the ports appear again.
# Exits 77 (CTest: skipped) only when jackd cannot run here at all.
# Usage: standalone_on_jack.sh PATH/TO/Korvu
set -euo pipefail
app="$1"

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in jackd jack_wait jack_lsp jack_connect jack_midi_dump xdotool xvfb-run openbox python3; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

# Everything runs on one virtual display.
if [ -z "${KORVU_ON_VIRTUAL_DISPLAY:-}" ]; then
    KORVU_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a bash "$0" "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/private_desktop.sh"
settings="$home/.config/Oskel/Korvu/Korvu.settings"

# A server of our own name: any other JACK server on the machine stays out of it.
export JACK_DEFAULT_SERVER="korvu-test-$$"

choose_jack_in_settings "$settings"

saved_type() { grep -o 'deviceType="[^"]*"' "$settings" | head -n 1 | cut -d'"' -f2; }

app_pid=
start_app() {
    HOME="$home" "$app" > "$work/app-$1.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
}

stop_app() {
    kill -INT "$app_pid"
    wait_for_exit "$1"
}

# Waits until jack_lsp lists the port; fails after 20 s.
wait_for_port() {
    for _ in $(seq 1 200); do
        jack_lsp 2> /dev/null | grep -qxF "$1" && return 0
        kill -0 "$app_pid" 2> /dev/null || fail "the app exited before $1 appeared"
        sleep 0.1
    done
    fail "$1 did not appear within 20 s; ports: $(jack_lsp 2>&1 | tr '\n' ' ')"
}

# 1. JACK chosen, no server.
start_app no-server
sleep 4
kill -0 "$app_pid" 2> /dev/null || fail "the app did not keep running without a JACK server"
stop_app no-server
[ "$(saved_type)" = JACK ] || fail "after a launch without a JACK server the saved device type is '$(saved_type)', not JACK"
echo "1. no server: the app ran, and JACK is still the saved choice"

# 2. Server up.
. "$(dirname "$0")/../../scripts/jack-registry.sh"
clear_stale_jack_registry
start_jackd() {
    jackd "$@" -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    if jack_wait -w -t 10 > /dev/null 2>&1 && kill -0 "$jackd_pid" 2> /dev/null; then
        pids+=("$jackd_pid")
        return 0
    fi
    kill "$jackd_pid" 2> /dev/null || true
    wait "$jackd_pid" 2> /dev/null || true
    return 1
}
if start_jackd; then
    echo "2. jackd -d dummy -r 48000 -p 256 is running"
elif start_jackd --no-realtime; then
    echo "2. jackd runs here only without real-time scheduling: jackd --no-realtime -d dummy -r 48000 -p 256"
else
    echo "SKIPPED: jackd cannot start here: $(tail -n 3 "$work/jackd.log" | tr '\n' ' ')"
    exit 77
fi

stdbuf -oL jack_midi_dump korvu-test-monitor > "$work/midi.log" 2>&1 &
pids+=($!)

start_app with-server
wait_for_port "Korvu:out_1"
wait_for_port "Korvu:out_2"
wait_for_port "Korvu MIDI:midi_out"
echo "   ports: $(jack_lsp | grep '^Korvu' | tr '\n' ' ')"

connections=$(jack_lsp -c)
for channel in 1 2; do
    python3 - "$connections" "Korvu:out_$channel" "system:playback_$channel" <<'PY' || fail "Korvu:out_$channel is not connected to system:playback_$channel"
import sys
listing, port, peer = sys.argv[1:]
lines = listing.splitlines()
start = lines.index(port)
peers = []
for line in lines[start + 1:]:
    if not line.startswith((" ", "\t")):
        break
    peers.append(line.strip())
sys.exit(0 if peer in peers else 1)
PY
done
jack_lsp -t "Korvu MIDI:midi_out" | grep -q "midi" || fail "Korvu MIDI:midi_out is not a MIDI port: $(jack_lsp -t 'Korvu MIDI:midi_out' | tr '\n' ' ')"
jack_connect "Korvu MIDI:midi_out" "korvu-test-monitor:input" || fail "could not connect the MIDI port to a monitor"

# Hold the first chord key ('A' plays slot 1) for half a second. The window's
# editor has the keyboard once clicked; its top-left corner is bare backdrop.
window=$(xdotool search --sync --onlyvisible --name '^Korvu$' | head -n 1)
[ -n "$window" ] || fail "no Korvu window on the display"
# On a busy machine the window may take the focus after the first press:
# the press is tried again, up to three times, until its notes arrive.
for attempt in 1 2 3; do
    xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"
    xdotool mousemove --window "$window" 4 4 click 1
    sleep 0.5
    xdotool keydown a
    sleep 0.5
    xdotool keyup a
    sleep 1
    grep -q 'note off' "$work/midi.log" && break
    echo "   press $attempt: no chord on the MIDI port yet"
done

# jack_midi_dump prints "OFFSET: 90 3c 61 note on  (channel  0): pitch  60, velocity  97".
note_ons=$(grep -c 'note on' "$work/midi.log" || true)
note_offs=$(grep -c 'note off' "$work/midi.log" || true)
[ "$note_ons" -gt 0 ] || fail "no note-on reached the JACK MIDI port; monitor saw: $(head -n 5 "$work/midi.log" | tr '\n' ' ')"
[ "$note_offs" -gt 0 ] || fail "the chord's notes were not released on the JACK MIDI port; monitor saw: $(tr '\n' ' ' < "$work/midi.log" | head -c 400)"
echo "   a held chord key: $note_ons note-on and $note_offs note-off messages on Korvu MIDI:midi_out"

stop_app with-server
[ "$(saved_type)" = JACK ] || fail "after a JACK session the saved device type is '$(saved_type)'"
echo "   quit, JACK still the saved choice"

# 3. Started again from what it saved.
start_app restart
wait_for_port "Korvu:out_1"
wait_for_port "Korvu MIDI:midi_out"
stop_app restart
echo "3. restarted from its own settings: on JACK again"
