"""Reads a Korvu MIDI file with mido and checks its structure."""
import sys

import mido

path, bpm, bars, stem = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]


def fail(message):
    print(f"FAIL {path}: {message}")
    sys.exit(1)


midi = mido.MidiFile(path)  # raises on any malformed data
if midi.type != 0:
    fail(f"format {midi.type}, expected 0")
if midi.ticks_per_beat != 960:
    fail(f"division {midi.ticks_per_beat}")
if len(midi.tracks) != 1:
    fail(f"{len(midi.tracks)} tracks")

events = []
tick = 0
for message in midi.tracks[0]:
    tick += message.time
    events.append((tick, message))

meta = [m for t, m in events[:3]]
if [m.type for m in meta] != ["time_signature", "set_tempo", "track_name"]:
    fail(f"first events are {[m.type for m in meta]}")
if any(t != 0 for t, _ in events[:3]):
    fail("meta events not at tick 0")
ts = meta[0]
if (ts.numerator, ts.denominator) != (4, 4):
    fail("time signature is not 4/4")
expected_tempo = round(60000000 / min(max(bpm, 30), 300))
if meta[1].tempo != expected_tempo:
    fail(f"tempo {meta[1].tempo}, expected {expected_tempo}")
if meta[2].name != f"KORVU - {stem}":
    fail(f"track name {meta[2].name!r}")

end_tick, end = events[-1]
if end.type != "end_of_track":
    fail("the last event is not the end of track")
if end_tick != max(bars, 1) * 4 * 960:
    fail(f"end of track at {end_tick}")

sounding = {}
notes = 0
for t, m in events:
    if m.type in ("note_on", "note_off"):
        if m.channel != 0:
            fail("a note off channel 1")
        if t > end_tick:
            fail("a note event after the end of track")
        if m.type == "note_on" and m.velocity > 0:
            notes += 1
            sounding[m.note] = sounding.get(m.note, 0) + 1
        else:
            sounding[m.note] = 0
if any(count > 0 for count in sounding.values()):
    fail(f"notes left sounding: {[n for n, c in sounding.items() if c > 0]}")
if notes == 0:
    fail("no notes")
print(f"ok {path}: {notes} notes")
