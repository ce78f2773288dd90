#!/usr/bin/python3
"""The Ardour test's comparison and state codecs, on made-up data: a faithful
stream passes and each kind of fault is caught by its own count."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from note_check import (Event, compare, expected_events, juce_base64_decode, juce_base64_encode,  # noqa: E402
                        juce_state_xml, vst3_chunks, vst3_join, vst3_with_state)

RATE, TEMPO, BLOCK, BOUND = 48000, 120.0, 512, 8
WINDOW = 3.9 * 24000  # just under four beats at 120 BPM

# One bar: a chord note held over a bass note of the same pitch starting
# later (so pitch 48 has two holders), a short topline note, and a long note
# still sounding at the end of the window.
SCHEDULE = [
    {"beat": 0.0, "pitch": 48, "velocity": 100, "noteOn": True, "stem": 1},
    {"beat": 0.0, "pitch": 60, "velocity": 90, "noteOn": True, "stem": 1},
    {"beat": 0.5, "pitch": 72, "velocity": 80, "noteOn": True, "stem": 3},
    {"beat": 1.0, "pitch": 48, "velocity": 110, "noteOn": True, "stem": 2},
    {"beat": 1.0, "pitch": 72, "velocity": 0, "noteOn": False, "stem": 3},
    {"beat": 2.0, "pitch": 48, "velocity": 0, "noteOn": False, "stem": 1},
    {"beat": 3.0, "pitch": 48, "velocity": 0, "noteOn": False, "stem": 2},
    {"beat": 3.5, "pitch": 64, "velocity": 70, "noteOn": True, "stem": 1},
    {"beat": 3.98, "pitch": 60, "velocity": 0, "noteOn": False, "stem": 1},
    {"beat": 3.99, "pitch": 64, "velocity": 0, "noteOn": False, "stem": 1},
]


def faithful_stream():
    """What a correct plug-in sends: every note-on (re-striking 48 at beat 1),
    a note-off only when the last holder ends; 60 and 64 sound past the window."""
    spb = RATE * 60 / TEMPO
    return [Event(0, 0, 48, 100, True), Event(0, 0, 60, 90, True), Event(0.5 * spb, 0, 72, 80, True),
            Event(spb, 0, 48, 110, True), Event(spb, 0, 72, 0, False), Event(3 * spb, 0, 48, 0, False),
            Event(3.5 * spb, 0, 64, 70, True), Event(3.98 * spb, 0, 60, 0, False)]


def check(stream):
    expected = expected_events(SCHEDULE, 1, TEMPO, RATE, WINDOW)
    return compare(expected, sorted(stream, key=lambda e: e.sample), WINDOW, BOUND, BLOCK)


def changed(index, **fields):
    stream = faithful_stream()
    for name, value in fields.items():
        setattr(stream[index], name, value)
    return stream


class Comparison(unittest.TestCase):
    def test_a_faithful_stream_passes(self):
        report = check(faithful_stream())
        self.assertTrue(report.passed, report)
        self.assertEqual((report.expected_ons, report.matched_ons, report.intervals_checked), (5, 5, 4))

    def test_each_fault_is_caught(self):
        spb = RATE * 60 / TEMPO
        cases = {
            "cut after one block": (changed(7, sample=BLOCK - 1), "cut", 1),
            "a start past the bound": (changed(2, sample=0.5 * spb + BOUND + 1), "missing", 1),
            "a note-on dropped": ([e for i, e in enumerate(faithful_stream()) if i != 6], "missing", 1),
            "a note played twice": (faithful_stream() + [Event(3.5 * spb, 0, 64, 70, True)], "extra", 1),
            "a note-off for a silent pitch": (faithful_stream() + [Event(2 * spb, 0, 50, 0, False)], "stray_note_offs", 1),
            "the first holder's note-off ends the pitch": (faithful_stream() + [Event(2 * spb, 0, 48, 0, False)], "cut", 1),
            "a note-off two blocks late": (changed(4, sample=spb + 2 * BLOCK), "held_too_long", 1),
            "another velocity": (changed(1, velocity=91), "velocity_mismatches", 1),
            "another channel": (changed(2, channel=1), "missing", 1),
        }
        for name, (stream, counter, count) in cases.items():
            with self.subTest(name):
                report = check(stream)
                value = getattr(report, counter)
                self.assertEqual(len(value) if isinstance(value, list) else value, count, report)
                self.assertFalse(report.passed)

    def test_a_note_due_just_after_the_window_may_arrive_just_before_it(self):
        late = [{"beat": 3.9, "pitch": 67, "velocity": 60, "noteOn": True, "stem": 1}]
        expected = expected_events(SCHEDULE[:3] + late, 1, TEMPO, RATE, WINDOW)
        stream = faithful_stream()[:3] + [Event(WINDOW - 5, 0, 67, 60, True)]
        report = compare(expected, stream, WINDOW, BOUND, BLOCK)
        self.assertEqual(report.extra, [])

    def test_the_schedule_loops_and_maps_stems_to_channels(self):
        events = expected_events(SCHEDULE, 1, TEMPO, RATE, 8 * 24000, {"bass": 1, "topline": 2})
        self.assertEqual(len(events), 2 * len(SCHEDULE))
        self.assertEqual(events[len(SCHEDULE)].sample, 4 * 24000)
        self.assertEqual({(e.pitch, e.channel) for e in events if e.pitch in (48, 72)}, {(48, 0), (48, 1), (72, 2)})


class StateCodecs(unittest.TestCase):
    STATE = b"VC2!" + (12).to_bytes(4, "little") + b"<KorvuState/>"[:12] + b"\0"

    def test_juce_base64_matches_a_string_juce_wrote(self):
        # Ardour's saved LV2 state for Korvu begins "4465.VMjL": "VC2" is the start of every JUCE XML block.
        self.assertEqual(juce_base64_encode(b"VC2"), "3.VMjL")
        for data in (b"", b"\x00", b"\xff\xfe", bytes(range(256))):
            self.assertEqual(juce_base64_decode(juce_base64_encode(data)), data)

    def test_the_vst3_state_is_replaced_and_the_rest_kept(self):
        private = bytes(8) + b"bypass" + (6).to_bytes(8, "little") + b"JUCEPrivateData"
        blob = vst3_join(b"VST3" + (1).to_bytes(4, "little") + b"A" * 32, [("Comp", b"VC2!" + (3).to_bytes(4, "little") + b"<a>\0" + private),
                                                                     ("Cont", b"controller")])
        header, chunks = vst3_chunks(vst3_with_state(blob, self.STATE))
        self.assertEqual(header, blob[:40])
        self.assertEqual(chunks, [("Comp", self.STATE + private), ("Cont", b"controller")])
        self.assertEqual(juce_state_xml(chunks[0][1]), "<KorvuState/"[:12])


if __name__ == "__main__":
    unittest.main()
