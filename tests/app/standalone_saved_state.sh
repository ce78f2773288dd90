#!/usr/bin/env bash
# The standalone app and the plug-in state it keeps in its settings file, run
# for real on a virtual display with a home folder of its own.
#   reopen:  a known progression (written by korvu-cli, one slot locked by
#            hand) comes back after a relaunch and is saved again unchanged,
#            whether the app is interrupted or its window is closed; a killed
#            app has already written what it holds.
#   damaged: damaged, hostile and foreign saved states, and a state whose
#            restore never finished: the app starts, stays up, quits cleanly
#            and has the default phrase (for a foreign state: the default
#            settings with a phrase of their own).
# Usage: standalone_saved_state.sh PATH/TO/Korvu PATH/TO/korvu-cli reopen|damaged
set -euo pipefail
app="$1"
cli="$2"
mode="$3"

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in xdotool xvfb-run openbox python3; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

if [ -z "${KORVU_ON_VIRTUAL_DISPLAY:-}" ]; then
    KORVU_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a bash "$0" "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/private_desktop.sh"
settings="$home/.config/Oskel/Korvu/Korvu.settings"

# The settings file as the app writes it: <PROPERTIES><VALUE name=".." val=".."/>...
# state.py reads and writes the plug-in state in it: the framed XML block
# (magic number, length, the text, a zero byte) in the framework's own base64
# form ("<length>.<characters>", six bits a character, lowest bits first).
cat > "$work/state.py" <<'PY'
import struct, sys
import xml.etree.ElementTree as ET

MAGIC = 0x21324356
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

def to_base64(data):
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(TABLE[(bits >> (6 * i)) & 63] for i in range(count)))

def from_base64(text):
    length, chars = text.split(".", 1)
    bits = 0
    for i, c in enumerate(chars):
        bits |= TABLE.index(c) << (6 * i)
    length = int(length)
    return (bits & ((1 << (8 * length)) - 1)).to_bytes(length, "little")

def load(path):
    return ET.parse(path).getroot()

def state_block(path):
    for value in load(path).findall("VALUE"):
        if value.get("name") == "filterState":
            return from_base64(value.get("val"))
    return None

def text_of(block):
    magic, length = struct.unpack("<II", block[:8])
    assert magic == MAGIC, "not a framed XML block"
    return block[8:8 + length].decode("utf-8")

command = sys.argv[1]
if command == "frame":            # frame TEXT_FILE OUT: the block a host would hold for this text
    text = open(sys.argv[2], "rb").read()
    open(sys.argv[3], "wb").write(struct.pack("<II", MAGIC, len(text)) + text + b"\0")
elif command == "text":           # text BLOCK_FILE: the XML inside a block
    sys.stdout.write(text_of(open(sys.argv[2], "rb").read()))
elif command == "put":            # put SETTINGS BLOCK_FILE|-raw TEXT [restoring]
    import os
    os.makedirs(os.path.dirname(sys.argv[2]), exist_ok=True)
    source = sys.argv[3]
    data = sys.argv[4] if source == "-raw" else to_base64(open(source, "rb").read())
    restoring = "restoring" in sys.argv[4:]
    with open(sys.argv[2], "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n')
        out.write('  <VALUE name="filterState" val="%s"/>\n' % data)
        if restoring:
            out.write('  <VALUE name="restoringPluginState" val="1"/>\n')
        out.write('</PROPERTIES>\n')
elif command == "saved":          # saved SETTINGS: the saved state's XML, or nothing
    block = state_block(sys.argv[2])
    if block is not None:
        sys.stdout.write(text_of(block))
elif command == "has":            # has SETTINGS NAME: exit 0 when the settings hold the value
    sys.exit(0 if any(v.get("name") == sys.argv[3] for v in load(sys.argv[2]).findall("VALUE")) else 1)
PY
state() { python3 "$work/state.py" "$@"; }

app_pid=
start_app() {
    mkdir -p "$(dirname "$settings")"
    HOME="$home" "$app" > "$work/app-$1.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    timeout 20 xdotool search --sync --onlyvisible --name '^Korvu$' > /dev/null \
        || fail "no Korvu window within 20 s ($1); log: $(tail -n 5 "$work/app-$1.log")"
}

quit_by_interrupt() {
    kill -INT "$app_pid"
    wait_for_exit "$1"
}

# Alt+F4 is openbox's close binding: the window manager asks the window to close.
quit_by_closing_window() {
    local window
    window=$(xdotool search --onlyvisible --name '^Korvu$' | head -n 1)
    xdotool windowactivate --sync "$window" 2> /dev/null || xdotool windowfocus --sync "$window"
    xdotool key --window "$window" alt+F4
    wait_for_exit "$1"
}

# The default phrase, and a known one: G minor-ish, 4 bars, its own seed.
"$cli" generate --seed 1337 --state "$work/default.state" > /dev/null
state text "$work/default.state" > "$work/default.xml"

reopen() {
    "$cli" generate --key G --mood 2 --bars 4 --bpm 104 --seed 4242 --preset 3 --state "$work/known.state" > /dev/null
    state text "$work/known.state" > "$work/cli.xml"
    # The second slot locked, as a user would have done.
    python3 - "$work/cli.xml" "$work/known.xml" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
slots = [m.start() for m in re.finditer(r'<Slot ', text)]
assert len(slots) >= 2, "the phrase has fewer than two slots"
at = text.index('locked="0"', slots[1])
open(sys.argv[2], "w").write(text[:at] + 'locked="1"' + text[at + len('locked="0"'):])
PY
    state frame "$work/known.xml" "$work/known-locked.state"
    cmp -s "$work/known.xml" "$work/default.xml" && fail "the known phrase is the default one; the check would prove nothing"

    state put "$settings" "$work/known-locked.state"
    start_app relaunch
    sleep 1
    quit_by_interrupt relaunch
    state saved "$settings" > "$work/saved-1.xml"
    diff -q "$work/known.xml" "$work/saved-1.xml" > /dev/null \
        || fail "after a relaunch and an interrupt the saved state is not the one restored: $(diff "$work/known.xml" "$work/saved-1.xml" | head -c 600)"
    echo "1. relaunched with a known 4-bar phrase (slot 2 locked): interrupted, the file holds it unchanged ($(wc -c < "$work/saved-1.xml") bytes of XML)"

    start_app window-close
    sleep 1
    quit_by_closing_window window-close
    state saved "$settings" > "$work/saved-2.xml"
    diff -q "$work/known.xml" "$work/saved-2.xml" > /dev/null || fail "after closing the window the saved state changed"
    echo "2. relaunched again and quit by closing the window: still the same phrase, settings and lock"

    # Killed without any chance to save on the way out.
    rm -rf "$home"
    state put "$settings" "$work/known-locked.state"
    start_app killed
    sleep 1
    kill -KILL "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    state has "$settings" restoringPluginState && fail "a kill after the restore left the restore marker behind"
    state saved "$settings" > "$work/saved-3.xml"
    diff -q "$work/known.xml" "$work/saved-3.xml" > /dev/null || fail "a killed app lost the state it had restored"
    start_app after-kill
    quit_by_interrupt after-kill
    state saved "$settings" > "$work/saved-4.xml"
    diff -q "$work/known.xml" "$work/saved-4.xml" > /dev/null || fail "after a kill the next launch did not restore the phrase"
    echo "3. killed (SIGKILL): the file already held the phrase, and the next launch restored it"
}

# Starts the app from the settings, checks it stays up, quits it and prints the saved XML.
survive() {
    start_app "$1"
    sleep 0.5
    kill -0 "$app_pid" 2> /dev/null || fail "the app died with the saved state: $1"
    quit_by_interrupt "$1"
    state saved "$settings"
}

damaged() {
    "$cli" generate --key E --mood 1 --bars 4 --seed 9001 --state "$work/valid.state" > /dev/null
    state text "$work/valid.state" > "$work/valid.xml"

    head -c "$(( $(wc -c < "$work/valid.state") / 2 ))" "$work/valid.state" > "$work/truncated.state"
    printf '<KorvuState key="3"><!DOCTYPE x [<!ENTITY a "&a;">]></KorvuState>' > "$work/hostile.xml"
    state frame "$work/hostile.xml" "$work/hostile.state"

    # (Other damage, such as bytes that are not UTF-8, is refused by the same
    # check; the processor's and the keeper's unit tests go through it.)
    local cases=("truncated:$work/truncated.state" "hostile:$work/hostile.state")
    for entry in "${cases[@]}"; do
        local name="${entry%%:*}" block="${entry#*:}"
        rm -rf "$home"
        state put "$settings" "$block"
        survive "$name" > "$work/saved-$name.xml"
        diff -q "$work/default.xml" "$work/saved-$name.xml" > /dev/null \
            || fail "with a $name saved state the app did not open the default phrase: $(diff "$work/default.xml" "$work/saved-$name.xml" | head -c 400)"
        echo "   $name state: started, stayed up, quit cleanly, default phrase"
    done

    rm -rf "$home"
    state put "$settings" -raw 'this is not base64 at all!'
    survive not-base64 > "$work/saved-not-base64.xml"
    diff -q "$work/default.xml" "$work/saved-not-base64.xml" > /dev/null || fail "text that is not base64 did not give the default phrase"
    echo "   not-base64 value: default phrase"

    rm -rf "$home"
    state put "$settings" "$work/valid.state" restoring
    survive unfinished-restore > "$work/saved-unfinished.xml"
    diff -q "$work/default.xml" "$work/saved-unfinished.xml" > /dev/null || fail "a state whose restore never finished was tried again"
    echo "   a state whose last restore never finished: dropped, default phrase"

    # Well-formed but not Korvu's: the settings fall back to their defaults.
    rm -rf "$home"
    printf '<OtherPluginState gain="0.5"><Preset name="x"/></OtherPluginState>' > "$work/foreign.xml"
    state frame "$work/foreign.xml" "$work/foreign.state"
    state put "$settings" "$work/foreign.state"
    survive foreign > "$work/saved-foreign.xml"
    python3 - "$work/saved-foreign.xml" <<'PY' || fail "a foreign state did not give the default settings: $(head -c 300 "$work/saved-foreign.xml")"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "KorvuState"
assert (root.get("key"), root.get("mood"), root.get("lengthBars"), root.get("bpm")) == ("0", "5", "8", "92"), root.attrib
assert root.find("Progression") is not None and len(root.find("Progression")) > 0
PY
    echo "   foreign state: default settings and a phrase of their own"
    echo "damaged saved states: the app always started with the default phrase"
}

case "$mode" in
    reopen) reopen ;;
    damaged) damaged ;;
    *) fail "unknown mode $mode (reopen or damaged)" ;;
esac
