"""Reads a Korvu MIDI file with mido and checks its structure against the phrase's JSON.

usage: check_midi_with_mido.py FILE BPM BARS STEM PHRASE_JSON [FORMAT]

FORMAT 0 (the default): one track named "KORVU - STEM". FORMAT 1: a tempo
track, then a track named Chords, Bass and Topline, each on its stem's channel.
Either way the chord names of the JSON's slots are markers at the slots' starts.
"""
import json
import sys

import mido

path, bpm, bars, stem, phrase_path = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
file_format = int(sys.argv[6]) if len(sys.argv) > 6 else 0
with open(phrase_path) as f:
    phrase = json.load(f)

STEMS = {"Chords": 1, "Bass": 2, "Topline": 3}


def fail(message):
    print(f"FAIL {path}: {message}")
    sys.exit(1)


def timed(track):
    tick, events = 0, []
    for message in track:
        tick += message.time
        events.append((tick, message))
    return events


def check_ending(events, name):
    end_tick, end = events[-1]
    if end.type != "end_of_track":
        fail(f"{name}: the last event is not the end of track")
    if end_tick != max(bars, 1) * 4 * 960:
        fail(f"{name}: end of track at {end_tick}")
    return end_tick


def check_head(events, track_name):
    """Time signature, tempo and name at tick 0, then the chord markers, before any note."""
    meta = [m for _, m in events[:3]]
    if [m.type for m in meta] != ["time_signature", "set_tempo", "track_name"]:
        fail(f"first events are {[m.type for m in meta]}")
    if any(t != 0 for t, _ in events[:3]):
        fail("meta events not at tick 0")
    if (meta[0].numerator, meta[0].denominator) != (4, 4):
        fail("time signature is not 4/4")
    expected_tempo = round(60000000 / min(max(bpm, 30), 300))
    if meta[1].tempo != expected_tempo:
        fail(f"tempo {meta[1].tempo}, expected {expected_tempo}")
    if meta[2].name != track_name:
        fail(f"track name {meta[2].name!r}, expected {track_name!r}")

    markers = [(t, m.text) for t, m in events if m.type == "marker"]
    expected = [(round(e["startBeat"] * 960), e["name"]) for e in phrase["events"]]
    if markers != expected:
        fail(f"markers {markers}, expected {expected}")
    return markers


def check_notes(events, end_tick, channels, name):
    """Every note on an allowed channel, none past the end, none left sounding; returns the note-on count."""
    sounding, notes = {}, 0
    for t, m in events:
        if m.type not in ("note_on", "note_off"):
            continue
        if m.channel + 1 not in channels:
            fail(f"{name}: a note on channel {m.channel + 1}, expected {sorted(channels)}")
        if t > end_tick:
            fail(f"{name}: a note event after the end of track")
        key = (m.channel, m.note)
        if m.type == "note_on" and m.velocity > 0:
            notes += 1
            sounding[key] = sounding.get(key, 0) + 1
        else:
            sounding[key] = 0
    if any(count > 0 for count in sounding.values()):
        fail(f"{name}: notes left sounding: {[k for k, c in sounding.items() if c > 0]}")
    return notes


def performed(stem_value):
    return sum(1 for n in phrase["performance"] if stem_value is None or n["stem"] == stem_value)


midi = mido.MidiFile(path)  # raises on any malformed data
if midi.type != file_format:
    fail(f"format {midi.type}, expected {file_format}")
if midi.ticks_per_beat != 960:
    fail(f"division {midi.ticks_per_beat}")

settings = phrase["settings"]
channel_of = {"Chords": settings["chordsChannel"], "Bass": settings["bassChannel"], "Topline": settings["toplineChannel"]}

if file_format == 0:
    if len(midi.tracks) != 1:
        fail(f"{len(midi.tracks)} tracks")
    events = timed(midi.tracks[0])
    markers = check_head(events, f"KORVU - {stem}")
    end_tick = check_ending(events, "the track")
    allowed = set(channel_of.values()) if stem == "All" else {channel_of[stem]}
    notes = check_notes(events, end_tick, allowed, "the track")
    if notes != performed(STEMS.get(stem)):
        fail(f"{notes} notes, the phrase performs {performed(STEMS.get(stem))}")
    if notes == 0:
        fail("no notes")
    print(f"ok {path}: format 0, {len(markers)} markers, {notes} notes")
else:
    names = [name for name in STEMS if stem in ("All", name)]
    if len(midi.tracks) != 1 + len(names):
        fail(f"{len(midi.tracks)} tracks, expected a tempo track and {names}")
    tempo = timed(midi.tracks[0])
    markers = check_head(tempo, "KORVU")
    check_ending(tempo, "the tempo track")
    if any(m.type in ("note_on", "note_off") for _, m in tempo):
        fail("notes in the tempo track")
    report = []
    for track, name in zip(midi.tracks[1:], names):
        events = timed(track)
        if not events or events[0][1].type != "track_name" or events[0][1].name != name:
            fail(f"a track starts with {events[0][1] if events else 'nothing'}, expected the name {name}")
        end_tick = check_ending(events, name)
        notes = check_notes(events, end_tick, {channel_of[name]}, name)
        if notes != performed(STEMS[name]):
            fail(f"{name}: {notes} notes, the phrase performs {performed(STEMS[name])}")
        report.append(f"{name} {notes} notes on channel {channel_of[name]}")
    print(f"ok {path}: format 1, {len(markers)} markers in the tempo track, " + ", ".join(report))
