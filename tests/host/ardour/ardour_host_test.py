#!/usr/bin/python3
"""Korvu inside Ardour, headless: plays the schedule korvu-cli reports, plays
chord slots from trigger keys recorded as a MIDI region on its track, and a
saved and reloaded project brings back Korvu's progression.

Ardour 7 runs through ardour7-lua on its "None (Dummy)" backend at 48 kHz with
a private HOME. Korvu (the built VST3 and LV2) sits on one MIDI track per
format; its MIDI output feeds a second MIDI track whose Lua processor keeps
every event with its session sample. Each roll starts at 0 and lasts 10 s.

usage: ardour_host_test.py --cli KORVU_CLI --vst3 Korvu.vst3 --lv2 Korvu.lv2
"""

import argparse
import base64
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import note_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ARDOUR_LUA = "ardour7-lua"
VST3_SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
RATE = 48000
BLOCK = 512
ROLL_SECONDS = 10.0
WINDOW = int(ROLL_SECONDS * RATE)
ROLL_PAST = RATE // 4  # roll a little longer, so notes due just before 10 s are in
FORMATS = ("VST3", "LV2")
TEMPI = (90.0, 120.0)
TICKS_PER_BEAT = 1920  # Ardour's musical time grid

# The start-up instance plays `generate --seed 1337` with default settings.
DEFAULT_PHRASE = ["--seed", "1337"]
# The progression given to the saved project: other settings, another seed,
# and a MIDI channel of its own for each stem.
RESTORED_PHRASE = ["--seed", "4242", "--key", "Eb", "--scale", "minor", "--mood", "jazz",
                   "--play-style", "2", "--bass-style", "walking", "--topline", "melodic",
                   "--chords-channel", "1", "--bass-channel", "2", "--topline-channel", "3"]
RESTORED_TEMPO = 120.0


def render_bpm(instance_bpm, session_tempo):
    """The tempo korvu-cli renders the performance at, to match what Korvu plays.
    Parts of the performance are timed in milliseconds, and Korvu renders it
    again at the host's tempo as soon as it sees one (it does while the
    transport is still stopped, so the roll plays the host-tempo rendering)."""
    return session_tempo


def start_bound(fmt, tempo):
    """How far (in samples) a note may start from its scheduled sample.
    LV2: Ardour gives the exact sample position, so only Korvu's placing on a
    whole sample remains: half a sample of rounding, or one sample for a note
    due exactly on a block boundary, which the block before may take (its end
    in beats is a float) and put on its last sample. VST3: Ardour hands out
    the position in beats on its 1/1920-beat grid, so a block's start is off
    by up to half a tick (8.3 samples at 90 BPM, 6.25 at 120), plus that one sample."""
    if fmt == "VST3":
        half_tick = RATE * 60.0 / tempo / TICKS_PER_BEAT / 2.0
        return math.ceil(half_tick + 1.0)
    return 1


class Failure(Exception):
    pass


def run(command, env=None, timeout=180):
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def korvu_cli(cli, args, work, name):
    json_path = os.path.join(work, name + ".json")
    code, output = run([cli, "generate", *args, "--json", json_path])
    if code != 0:
        raise Failure(f"korvu-cli {' '.join(args)} failed: {output}")
    with open(json_path) as f:
        return json.load(f)


def stem_channels(settings):
    """MIDI channel (0-based) of each stem; every stem is on channel 1 unless the settings say otherwise."""
    return {stem: int(settings.get(stem + "Channel", 1)) - 1 for stem in note_check.STEMS.values()}


class Host:
    """A private HOME with the built bundles installed and scanned, and ardour7-lua runs inside it."""

    def __init__(self, work, vst3, lv2):
        self.work = work
        self.home = os.path.join(work, "home")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "LV2_PATH": os.path.join(self.home, ".lv2"),
        })
        self.env.pop("ARDOUR_CONFIG_PATH", None)
        bundle = os.path.join(self.home, ".vst3", "Korvu.vst3")
        shutil.copytree(vst3, bundle)
        shutil.copytree(lv2, os.path.join(self.home, ".lv2", "Korvu.lv2"))
        scripts = os.path.join(self.home, ".config", "ardour7", "scripts")
        os.makedirs(scripts)
        for script in ("korvu_midi_capture.lua", "korvu_trigger_keys.lua"):
            shutil.copy(os.path.join(HERE, script), scripts)

        # Ardour trusts a VST3 scan cache only if it is newer than the plug-in
        # in whole seconds; a bundle copied the same second looks stale.
        past = time.time() - 120
        for root, dirs, files in os.walk(bundle):
            for name in dirs + files:
                os.utime(os.path.join(root, name), (past, past))
        os.utime(bundle, (past, past))
        scan_env = dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7")
        code, output = run([VST3_SCANNER, bundle], env=scan_env, timeout=120)
        if code != 0 or "Found Plugin: Korvu" not in output:
            raise Failure(f"the VST3 scanner did not take Korvu (exit {code}):\n{output}")

    def session(self, label, mode, name, roll, save, tempo=None, automate_at=None, record_keys=None):
        """Runs session.lua; returns {format: (raw events, lost count, tempo)}."""
        out = os.path.join(self.work, f"{label}.events")
        env = dict(self.env, KORVU_MODE=mode, KORVU_SESSION_DIR=os.path.join(self.work, name), KORVU_SESSION_NAME=name,
                   KORVU_FORMATS=" ".join(FORMATS), KORVU_RATE=str(RATE), KORVU_BLOCK=str(BLOCK),
                   KORVU_ROLL_SAMPLES=str(WINDOW + ROLL_PAST if roll else 0), KORVU_SAVE="1" if save else "0",
                   KORVU_OUT=out, KORVU_TEMPO=str(tempo or 0))
        if automate_at is not None:
            env["KORVU_AUTOMATE_SAMPLE"] = str(automate_at)
        if record_keys is not None:
            env["KORVU_RECORD_KEYS_SAMPLES"] = str(record_keys)
        started = time.monotonic()
        code, output = run([ARDOUR_LUA, os.path.join(HERE, "session.lua")], env=env)
        lines = open(out).read().splitlines() if os.path.exists(out) else []
        if code != 0 or not lines or lines[-1] != "done":
            raise Failure(f"ardour7-lua ({label}) failed, exit {code}:\n" + output[-4000:])
        print(f"[{label}] ardour7-lua took {time.monotonic() - started:.1f} s", flush=True)

        captured = {fmt: ([], 0, None) for fmt in FORMATS}
        for line in lines[:-1]:
            words = line.split()
            fmt = words[1]
            raw, lost, session_tempo = captured[fmt]
            if words[0] == "event":
                raw.append(tuple(int(w) for w in words[2:6]))
            elif words[0] == "lost":
                lost = int(words[2])
            elif words[0] == "tempo":
                session_tempo = float(words[2])
            elif words[0] == "region":
                print(f"[{label}] {fmt}: the recorded region holds {words[2]} notes", flush=True)
            elif words[0] == "automated":
                print(f"[{label}] {fmt} automates {words[2].replace('_', ' ')} from {words[3]} to {words[4]}", flush=True)
            captured[fmt] = (raw, lost, session_tempo)
        return captured

    def session_file(self, name):
        return os.path.join(self.work, name, name + ".ardour")


def check(label, fmt, captured, phrase, instance_bpm, tempo):
    """Compares one format's capture with the phrase; prints the summary; returns pass/fail."""
    raw, lost, session_tempo = captured[fmt]
    bound = start_bound(fmt, tempo)
    if session_tempo is None or abs(session_tempo - tempo) > 1e-9:
        print(f"{label} {fmt}: the session runs at {session_tempo} BPM, not {tempo} -> FAIL")
        return False
    settings = phrase["settings"]
    expected = note_check.expected_events(phrase["schedule"], settings["lengthBars"], tempo, RATE,
                                          WINDOW, stem_channels(settings))
    recorded, _ = note_check.events_from_midi(raw)
    report = note_check.compare(expected, recorded, WINDOW, bound, BLOCK)
    # Ardour itself sends all-notes-off and sustain-off on every channel when the transport stops.
    report.other_messages = note_check.events_from_midi([r for r in raw if r[0] < WINDOW])[1]
    ok = report.passed and lost == 0
    by_channel = {}
    for e in recorded:
        if e.on and e.sample < WINDOW:
            by_channel[e.channel + 1] = by_channel.get(e.channel + 1, 0) + 1
    print(note_check.summary(f"{label} {fmt} at {tempo:g} BPM (phrase seed {phrase['seed']}, "
                             f"rendered at {render_bpm(instance_bpm, tempo):g} BPM)", report, bound, BLOCK)
          + ("" if lost == 0 else f" [capture lost {lost} events -> FAIL]")
          + "; note-ons by channel " + ", ".join(f"{c}: {n}" for c, n in sorted(by_channel.items())), flush=True)
    for name, items in (("missing", report.missing), ("extra", report.extra)):
        for e in items[:5]:
            print(f"    {name}: channel {e.channel + 1} pitch {e.pitch} at sample {e.sample:.1f}")
    for key, start, want, got in report.cut[:5]:
        print(f"    cut: channel {key[0] + 1} pitch {key[1]} at sample {start:.1f} lasts {got:.0f} of {want:.0f} samples")
    for key, start, want, got in report.held_too_long[:5]:
        print(f"    held too long: channel {key[0] + 1} pitch {key[1]} at sample {start:.1f} lasts {got:.0f} of {want:.0f} samples")
    return ok


AUTOMATE_AT = 4 * RATE  # 4 s into the roll
AUTOMATION_SETTLE = RATE // 4  # Korvu renders the change on its message thread, a timer period and a block or two later


def check_automation(fmt, captured):
    """Ardour automates Korvu's Octave to +2 and Bass Channel to 5 at AUTOMATE_AT: the MIDI follows there."""
    raw, lost, _ = captured[fmt]
    recorded, _ = note_check.events_from_midi(raw)
    # The lane ramps over the block before the step.
    before = [e for e in recorded if e.on and e.sample < AUTOMATE_AT - BLOCK]
    after = [e for e in recorded if e.on and AUTOMATE_AT + AUTOMATION_SETTLE <= e.sample < WINDOW]
    chords_before = [e.pitch for e in before if e.channel == 0]
    chords_after = [e.pitch for e in after if e.channel == 0]
    if not chords_before or not chords_after:
        print(f"automation {fmt}: {len(chords_before)} channel-1 notes before, {len(chords_after)} after -> FAIL")
        return False
    rise = sum(chords_after) / len(chords_after) - sum(chords_before) / len(chords_before)
    channels_before = sorted({e.channel + 1 for e in before})
    channels_after = sorted({e.channel + 1 for e in after})
    # Two octaves up, less what the playable range folds back down.
    ok = rise > 12 and channels_before == [1] and 5 in channels_after and lost == 0
    for e in [e for e in before if e.channel != 0][:3]:
        print(f"    before the step: channel {e.channel + 1} pitch {e.pitch} at sample {e.sample:.0f}")
    print(f"automation {fmt}: channel-1 notes {rise:+.1f} semitones on average after the step; channels before {channels_before}, "
          f"after {channels_after} -> {'PASS' if ok else 'FAIL'}", flush=True)
    return ok


# ---- Slots played from a recorded MIDI region -------------------------------

KEYS_TEMPO = 120.0  # korvu_trigger_keys.lua times its part in beats at this tempo
KEYS_RECORD = 10 * RATE // 2  # the part ends at beat 8 (4 s)
KEYS_HOLDS = ((0.0, 4.0, 2), (4.0, 6.0, 5), (6.0, 8.0, 2))  # beats from, to, slot held (0-based)
KEYS_RETURN = (8.0, 18.0)  # every key up: the phrase alone again
KEYS_VELOCITY = 100
PASSED_CHANNEL, PASSED_PITCH, PASSED_VELOCITY, PASSED_BEATS = 14, 84, 99, (1.0, 2.0)
TRIGGER_CHANNEL = 15


def phrase_notes(schedule, from_beat, to_beat, phrase_beats):
    """(beat, pitch, velocity) of the schedule's note-ons in [from_beat, to_beat) of the looping phrase."""
    notes = []
    for loop in range(int(to_beat // phrase_beats) + 1):
        for e in schedule:
            beat = e["beat"] + loop * phrase_beats
            if e["noteOn"] and from_beat <= beat < to_beat:
                notes.append((beat, e["pitch"], e["velocity"]))
    return notes


def held_slot_notes(schedule, slot, from_beat, to_beat, velocity, phrase_beats):
    """What holding a slot from from_beat to to_beat adds: the slot's part of
    the schedule from its start, looped, its velocities scaled by the key's."""
    start = slot["startBeat"]
    length = max(slot["lengthBeats"], 0.5)
    notes = []
    offset = from_beat
    while offset < to_beat:
        for beat, pitch, v in phrase_notes(schedule, start, start + length, phrase_beats):
            if offset + beat - start < to_beat:
                notes.append((offset + beat - start, pitch, max(1, round(v * velocity / 127.0))))
        offset += length
    return notes


def check_region_triggers(fmt, captured, phrase):
    """A MIDI region on Korvu's track holds trigger keys while the host plays:
    each hold adds its slot's loop (the key's velocity scaling it) to the
    phrase, as holding the slot's card does; the trigger notes go no further
    and the other note passes."""
    raw, lost, _ = captured[fmt]
    spb = RATE * 60.0 / KEYS_TEMPO
    tolerance = start_bound(fmt, KEYS_TEMPO)
    phrase_beats = phrase["settings"]["lengthBars"] * 4.0
    schedule, slots = phrase["schedule"], phrase["events"]

    expected = phrase_notes(schedule, 0.0, KEYS_RETURN[1], phrase_beats)
    for from_beat, to_beat, slot in KEYS_HOLDS:
        expected += held_slot_notes(schedule, slots[slot], from_beat, to_beat, KEYS_VELOCITY, phrase_beats)
    unmatched = [(beat * spb, pitch, velocity) for beat, pitch, velocity in expected]
    extra = []
    for sample, status, pitch, velocity in raw:
        if status & 0xF0 != 0x90 or velocity == 0 or status & 0x0F in (PASSED_CHANNEL, TRIGGER_CHANNEL):
            continue
        if sample >= KEYS_RETURN[1] * spb - tolerance:
            continue
        match = next((u for u in unmatched if u[1] == pitch and u[2] == velocity and abs(u[0] - sample) <= tolerance), None)
        if match is None:
            extra.append((sample, pitch, velocity))
        else:
            unmatched.remove(match)
    slot_notes = len(expected) - len(phrase_notes(schedule, 0.0, KEYS_RETURN[1], phrase_beats))
    good = not unmatched and not extra and lost == 0
    print(f"region {fmt}: {len(expected)} note-ons expected in beats 0 to {KEYS_RETURN[1]:g} ({slot_notes} of them from the "
          f"held slots), {len(unmatched)} missing, {len(extra)} extra -> {'PASS' if good else 'FAIL'}", flush=True)
    for name, items in (("missing", unmatched), ("extra", extra)):
        for sample, pitch, velocity in sorted(items)[:5]:
            print(f"    {name}: pitch {pitch} velocity {velocity} at beat {sample / spb:.3f}")

    leaked = [r for r in raw if r[1] & 0x0F == TRIGGER_CHANNEL and r[1] & 0xF0 in (0x80, 0x90)]
    passed = [r for r in raw if r[1] & 0x0F == PASSED_CHANNEL and r[2] == PASSED_PITCH and r[1] & 0xF0 in (0x80, 0x90)]
    passed_on = [r for r in passed if r[1] & 0xF0 == 0x90 and r[3] == PASSED_VELOCITY
                 and abs(r[0] - PASSED_BEATS[0] * spb) <= tolerance]
    routed = not leaked and len(passed_on) == 1 and len(passed) == 2
    print(f"region {fmt}: trigger notes in Korvu's output {len(leaked)}, the other note's on/off {len(passed)} "
          f"(on with its velocity at its beat: {len(passed_on)}) -> {'PASS' if routed else 'FAIL'}", flush=True)
    return good and routed


# ---- Korvu's state in a saved Ardour session ---------------------------------

def vst3_chunk(processor):
    chunks = list(processor.iter("chunk"))
    if len(chunks) != 1:
        raise Failure("the saved Korvu VST3 has no single state chunk")
    return chunks[0].text.strip()


def korvu_processor(session_xml, fmt):
    for route in session_xml.iter("Route"):
        if route.get("name") == f"Korvu {fmt}":
            for processor in route.iter("Processor"):
                if processor.get("type") == fmt.lower():
                    return processor
    raise Failure(f"the saved session has no Korvu {fmt} processor")


def lv2_state_file(host, name, processor):
    state_dir = processor.find("lv2").get("state-dir")
    return os.path.join(host.work, name, "plugins", processor.get("id"), state_dir, "state.ttl")


LV2_STATE_PATTERN = re.compile(r'(<[^>]*:StateString>\s*")([^"]*)(")')


def saved_states(host, name):
    """{format: Korvu's state bytes} as the saved session holds them."""
    session_xml = ElementTree.parse(host.session_file(name)).getroot()
    states = {}
    vst3 = korvu_processor(session_xml, "VST3")
    states["VST3"] = note_check.vst3_component_state(base64.b64decode(vst3_chunk(vst3)))
    with open(lv2_state_file(host, name, korvu_processor(session_xml, "LV2"))) as f:
        found = LV2_STATE_PATTERN.findall(f.read())
    if len(found) != 1:
        raise Failure("the LV2 state file does not hold one Korvu state string")
    states["LV2"] = note_check.juce_base64_decode(found[0][1])
    return states


def put_state(host, name, state):
    """Writes Korvu's state bytes into the saved session, where Ardour keeps
    each format's plug-in state: the VST3's preset stream in the session file,
    the LV2's state string in its state directory."""
    path = host.session_file(name)
    text = open(path).read()
    session_xml = ElementTree.fromstring(text)
    old_chunk = vst3_chunk(korvu_processor(session_xml, "VST3"))
    new_chunk = base64.b64encode(note_check.vst3_with_state(base64.b64decode(old_chunk), state)).decode("ascii")
    if text.count(old_chunk) != 1:
        raise Failure("the VST3 chunk is not unique in the session file")
    with open(path, "w") as f:
        f.write(text.replace(old_chunk, new_chunk))

    ttl_path = lv2_state_file(host, name, korvu_processor(session_xml, "LV2"))
    ttl = open(ttl_path).read()
    new_ttl, count = LV2_STATE_PATTERN.subn(lambda m: m.group(1) + note_check.juce_base64_encode(state) + m.group(3), ttl)
    if count != 1:
        raise Failure("the LV2 state file does not hold one Korvu state string")
    with open(ttl_path, "w") as f:
        f.write(new_ttl)


def state_summary(state):
    root = ElementTree.fromstring(note_check.juce_state_xml(state))
    progression = root.find("Progression")
    seed = progression.get("seed") if progression is not None else None
    return root.tag, seed, root.get("bpm")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--vst3", required=True)
    parser.add_argument("--lv2", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the sessions and the private HOME")
    args = parser.parse_args()

    if shutil.which(ARDOUR_LUA) is None or not os.path.exists(VST3_SCANNER):
        print("Ardour 7 is not installed (Debian package ardour; scripts/install-deps.sh installs it) -> FAIL")
        return 1

    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="korvu-ardour-")
    results = []
    try:
        default_phrase = korvu_cli(args.cli, DEFAULT_PHRASE, work, "default")
        default_bpm = default_phrase["settings"]["bpm"]
        restored_phrase = korvu_cli(args.cli, RESTORED_PHRASE + ["--bpm", f"{RESTORED_TEMPO:g}",
                                                                 "--state", os.path.join(work, "restored.state")],
                                    work, "restored")
        with open(os.path.join(work, "restored.state"), "rb") as f:
            restored_state = f.read()
        if restored_phrase["schedule"] == default_phrase["schedule"]:
            raise Failure("the restored phrase plays like the start-up phrase; the reload check would prove nothing")

        host = Host(work, args.vst3, args.lv2)

        # The start-up instance at two tempi. The 120 BPM session is kept for the reload.
        for tempo in TEMPI:
            name = f"tempo{tempo:g}"
            bpm = render_bpm(default_bpm, tempo)
            phrase = default_phrase if bpm == default_bpm else korvu_cli(args.cli, DEFAULT_PHRASE + ["--bpm", f"{bpm:g}"], work, name)
            captured = host.session(name, "create", name, roll=True, save=tempo == RESTORED_TEMPO, tempo=tempo)
            for fmt in FORMATS:
                results.append(check("start-up", fmt, captured, phrase, default_bpm, tempo))

        # Host automation of two parameters: the MIDI changes where the lanes step.
        captured = host.session("automation", "create", "automation", roll=True, save=False, tempo=RESTORED_TEMPO,
                                automate_at=AUTOMATE_AT)
        results.append(check_automation("VST3", captured))

        # Slots played from a recorded MIDI region.
        keys_phrase = korvu_cli(args.cli, DEFAULT_PHRASE + ["--bpm", f"{KEYS_TEMPO:g}"], work, "keys")
        captured = host.session("keys", "create", "keys", roll=True, save=False, tempo=KEYS_TEMPO, record_keys=KEYS_RECORD)
        for fmt in FORMATS:
            results.append(check_region_triggers(fmt, captured, keys_phrase))

        # A saved project with another progression: Korvu's state goes where
        # Ardour keeps it, Ardour opens and saves the project (asking Korvu for
        # its state again), and a fresh Ardour opens it and rolls.
        name = f"tempo{RESTORED_TEMPO:g}"
        for fmt, state in saved_states(host, name).items():
            tag, seed, _ = state_summary(state)
            print(f"saved by Ardour from the start-up instance, {fmt}: <{tag}> seed {seed}")
        put_state(host, name, restored_state)
        host.session("reopen-and-save", "load", name, roll=False, save=True)
        for fmt, state in saved_states(host, name).items():
            tag, seed, bpm = state_summary(state)
            ok = tag == "KorvuState" and seed == str(restored_phrase["seed"])
            print(f"saved by Ardour after reopening, {fmt}: <{tag}> seed {seed} at {bpm} BPM "
                  f"(expected seed {restored_phrase['seed']}) -> {'PASS' if ok else 'FAIL'}")
            results.append(ok)
        captured = host.session("reload", "load", name, roll=True, save=False)
        for fmt in FORMATS:
            results.append(check("reloaded project", fmt, captured, restored_phrase, RESTORED_TEMPO, RESTORED_TEMPO))
    except (Failure, subprocess.TimeoutExpired, OSError, ValueError) as error:
        print(f"FAIL: {error}")
        results.append(False)
    finally:
        if args.keep:
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)

    passed = sum(1 for r in results if r)
    print(f"Ardour host test: {passed} of {len(results)} checks passed in {time.monotonic() - started:.0f} s "
          f"-> {'PASS' if passed == len(results) else 'FAIL'}")
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
