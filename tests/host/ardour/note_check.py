"""Compares the MIDI Korvu sent inside a host with the schedule korvu-cli reports.

Pure functions only, so the comparison itself is tested without a host
(test_note_check.py); ardour_host_test.py feeds it what Ardour captured.
"""

import bisect
import math
from dataclasses import dataclass, field

INF = math.inf


@dataclass
class Event:
    sample: float
    channel: int  # 0..15
    pitch: int
    velocity: int
    on: bool


STEMS = {1: "chords", 2: "bass", 3: "topline"}  # StemType values in korvu-cli's schedule


def expected_events(schedule, bars, tempo, rate, window, channels=None):
    """The schedule (beats from the phrase start, one loop) repeated over the
    window and placed on the sample grid of a host at `tempo` that started at 0.
    `channels` maps stem names to MIDI channels (0-based); all on 0 if not given."""
    channels = channels or {}
    phrase = 4.0 * bars
    samples_per_beat = rate * 60.0 / tempo
    events = []
    loop = 0
    while loop * phrase * samples_per_beat < window:
        for e in schedule:
            sample = (loop * phrase + e["beat"]) * samples_per_beat
            if sample < window:
                events.append(Event(sample, channels.get(STEMS[e["stem"]], 0), e["pitch"], e["velocity"], e["noteOn"]))
        loop += 1
    return events


def events_from_midi(raw):
    """(sample, status, data1, data2) tuples -> note events plus the count of anything else."""
    notes, others = [], 0
    for sample, status, data1, data2 in raw:
        kind, channel = status & 0xF0, status & 0x0F
        if kind == 0x90 and data2 > 0:
            notes.append(Event(sample, channel, data1, data2, True))
        elif kind == 0x80 or kind == 0x90:
            notes.append(Event(sample, channel, data1, 0, False))
        else:
            others += 1
    return notes, others


def sounding_intervals(events):
    """When each channel and pitch should sound, from the schedule: a note-on
    while the pitch already sounds re-strikes it, and the pitch stops when its
    last holder (overlapping note) ends.
    Returns {(channel, pitch): [(start, end)]}."""
    holders, started, intervals = {}, {}, {}
    for e in events:
        key = (e.channel, e.pitch)
        if e.on:
            if holders.get(key, 0) == 0:
                started[key] = e.sample
            holders[key] = holders.get(key, 0) + 1
        elif holders.get(key, 0) > 0:
            holders[key] -= 1
            if holders[key] == 0:
                intervals.setdefault(key, []).append((started[key], e.sample))
    for key, count in holders.items():
        if count > 0:
            intervals.setdefault(key, []).append((started[key], INF))
    return intervals


def stream_intervals(events):
    """Intervals of a plug-in's output stream: the first note-off after a
    note-on ends the pitch, since only the last holder sends one.
    Returns (intervals {(channel, pitch): [(start, end)]}, stray note-offs)."""
    sounding, intervals, stray = {}, {}, []
    for e in events:
        key = (e.channel, e.pitch)
        if e.on:
            sounding.setdefault(key, e.sample)
        elif key in sounding:
            intervals.setdefault(key, []).append((sounding.pop(key), e.sample))
        else:
            stray.append(e)
    for key, start in sounding.items():
        intervals.setdefault(key, []).append((start, INF))
    for spans in intervals.values():
        spans.sort()
    return intervals, stray


@dataclass
class Report:
    expected_ons: int = 0
    recorded_ons: int = 0
    matched_ons: int = 0
    missing: list = field(default_factory=list)
    extra: list = field(default_factory=list)
    worst_start_error: float = 0.0
    worst_start_note: tuple = None  # (channel, pitch, expected sample)
    past_window: int = 0  # recorded near the end, scheduled just after it
    velocity_mismatches: int = 0
    intervals_checked: int = 0
    intervals_unmatched: int = 0
    shortest_ratio: float = INF
    cut: list = field(default_factory=list)
    held_too_long: list = field(default_factory=list)
    stray_note_offs: int = 0
    other_messages: int = 0

    @property
    def passed(self):
        return (self.expected_ons > 0 and not self.missing and not self.extra and self.velocity_mismatches == 0
                and self.intervals_unmatched == 0 and not self.cut and not self.held_too_long
                and self.stray_note_offs == 0)


def compare(expected, recorded, window, start_bound, block):
    """Checks the recorded note events against the expected ones over [0, window):
    every expected note-on appears within start_bound samples (same channel,
    pitch and velocity) and nothing else does; every sounding interval lasts
    its scheduled length give or take one block (clipped to the window); no
    note-off arrives for a pitch that is not sounding."""
    report = Report()
    recorded_in_window = [e for e in recorded if e.sample < window + start_bound]

    ons_expected, ons_recorded = {}, {}
    for e in expected:
        if e.on and e.sample < window:
            ons_expected.setdefault((e.channel, e.pitch), []).append(e)
    for e in recorded_in_window:
        if e.on:
            ons_recorded.setdefault((e.channel, e.pitch), []).append(e)
    report.expected_ons = sum(len(v) for v in ons_expected.values())
    report.recorded_ons = sum(1 for e in recorded_in_window if e.on and e.sample < window)

    for key in sorted(set(ons_expected) | set(ons_recorded)):
        want, got = ons_expected.get(key, []), ons_recorded.get(key, [])
        i = j = 0
        while i < len(want) or j < len(got):
            if i < len(want) and j < len(got) and abs(got[j].sample - want[i].sample) <= start_bound:
                report.matched_ons += 1
                error = got[j].sample - want[i].sample
                if abs(error) > abs(report.worst_start_error):
                    report.worst_start_error = error
                    report.worst_start_note = (key[0], key[1], want[i].sample)
                if got[j].velocity != want[i].velocity:
                    report.velocity_mismatches += 1
                i += 1
                j += 1
            elif j < len(got) and (i >= len(want) or got[j].sample < want[i].sample):
                # Near the end, a note may be one scheduled just past the window.
                if got[j].sample < window - start_bound:
                    report.extra.append(got[j])
                elif got[j].sample < window:
                    report.past_window += 1
                j += 1
            else:
                report.missing.append(want[i])
                i += 1

    want_intervals = sounding_intervals(expected)
    got_intervals, stray = stream_intervals(recorded)
    report.stray_note_offs = sum(1 for e in stray if e.sample < window)

    for key, spans in want_intervals.items():
        got_spans = got_intervals.get(key, [])
        got_starts = [s for s, _ in got_spans]
        for start, end in spans:
            if start >= window:
                continue
            report.intervals_checked += 1
            k = bisect.bisect_left(got_starts, start - start_bound)
            if k >= len(got_spans) or abs(got_starts[k] - start) > start_bound:
                report.intervals_unmatched += 1
                continue
            got_start, got_end = got_spans[k]
            want_end, got_end = min(end, window), min(got_end, window)
            want_length, got_length = want_end - start, got_end - got_start
            if want_length > 0:
                report.shortest_ratio = min(report.shortest_ratio, got_length / want_length)
            if got_length < want_length - block:
                report.cut.append((key, start, want_length, got_length))
            elif got_end > want_end + block:
                report.held_too_long.append((key, start, want_length, got_length))
    return report


def summary(label, report, start_bound, block):
    ratio = "n/a" if report.shortest_ratio == INF else f"{report.shortest_ratio:.3f}"
    return (f"{label}: note-ons expected {report.expected_ons}, recorded {report.recorded_ons}, "
            f"matched {report.matched_ons}, missing {len(report.missing)}, extra {len(report.extra)}"
            + (f", {report.past_window} due just after the window" if report.past_window else "") + "; "
            f"worst start error {report.worst_start_error:+.1f} samples (bound {start_bound}"
            + (", channel {} pitch {} due at sample {:.1f})".format(report.worst_start_note[0] + 1, *report.worst_start_note[1:])
               if report.worst_start_note else ")") + "; "
            f"sounding intervals {report.intervals_checked}, unmatched {report.intervals_unmatched}, "
            f"shortest length ratio {ratio}, cut {len(report.cut)} (shorter than scheduled - {block} samples), "
            f"held too long {len(report.held_too_long)}; stray note-offs {report.stray_note_offs}; "
            f"velocity mismatches {report.velocity_mismatches}; other messages {report.other_messages} "
            f"-> {'PASS' if report.passed else 'FAIL'}")


# ---- Korvu's state as hosts store it ----------------------------------------

JUCE_XML_MAGIC = b"VC2!"  # AudioProcessor::copyXmlToBinary's header, little-endian 0x21324356
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_state_length(data):
    """Length of the copyXmlToBinary block at the start of data."""
    if len(data) < 9 or data[:4] != JUCE_XML_MAGIC:
        raise ValueError("not a JUCE binary XML block")
    length = 9 + int.from_bytes(data[4:8], "little")
    if length > len(data) or data[length - 1] != 0:
        raise ValueError("JUCE binary XML block has a wrong length")
    return length


def juce_state_xml(data):
    """The XML text of a copyXmlToBinary block."""
    return data[8:juce_state_length(data) - 1].decode("utf-8")


def juce_base64_encode(data):
    """juce::MemoryBlock::toBase64Encoding: "<size>." then 6 bits a character, lowest bits first."""
    bits = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(chars))


def juce_base64_decode(text):
    size_text, _, body = text.partition(".")
    size = int(size_text)
    bits = 0
    for i, c in enumerate(body):
        index = JUCE_BASE64.find(c)
        if index < 0:
            raise ValueError("not JUCE base64")
        bits |= index << (6 * i)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def vst3_chunks(blob):
    """Splits a VST3 preset stream (what Ardour keeps as a VST3 plug-in's <chunk>):
    'VST3', version, class id, offset of the chunk list; the list names each chunk."""
    if blob[:4] != b"VST3" or len(blob) < 48:
        raise ValueError("not a VST3 preset stream")
    list_offset = int.from_bytes(blob[40:48], "little")
    if blob[list_offset:list_offset + 4] != b"List":
        raise ValueError("VST3 preset stream without a chunk list")
    count = int.from_bytes(blob[list_offset + 4:list_offset + 8], "little")
    chunks = []
    for n in range(count):
        entry = list_offset + 8 + 20 * n
        chunk_id = blob[entry:entry + 4].decode("ascii")
        offset = int.from_bytes(blob[entry + 4:entry + 12], "little")
        size = int.from_bytes(blob[entry + 12:entry + 20], "little")
        chunks.append((chunk_id, blob[offset:offset + size]))
    return blob[:40], chunks


def vst3_join(header, chunks):
    body = bytearray(header) + bytes(8)
    entries = []
    for chunk_id, data in chunks:
        entries.append((chunk_id, len(body), len(data)))
        body += data
    list_offset = len(body)
    body += b"List" + len(entries).to_bytes(4, "little")
    for chunk_id, offset, size in entries:
        body += chunk_id.encode("ascii") + offset.to_bytes(8, "little") + size.to_bytes(8, "little")
    body[40:48] = list_offset.to_bytes(8, "little")
    return bytes(body)


def vst3_component_state(blob):
    _, chunks = vst3_chunks(blob)
    return dict(chunks)["Comp"]


def vst3_with_state(blob, state):
    """The same preset stream with the plug-in's own state replaced; JUCE's
    private data after it (the wrapper's bypass flag) is kept."""
    header, chunks = vst3_chunks(blob)
    replaced = []
    for chunk_id, data in chunks:
        if chunk_id == "Comp":
            data = state + data[juce_state_length(data):]
        replaced.append((chunk_id, data))
    if not any(chunk_id == "Comp" for chunk_id, _ in chunks):
        raise ValueError("VST3 preset stream without the component's state")
    return vst3_join(header, replaced)
