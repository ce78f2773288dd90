#!/usr/bin/env bash
# Writes MIDI files with korvu-cli in several settings and reads each back
# with Python's mido, an independent and strict parser, against the phrase's JSON.
set -euo pipefail
cli="$1"
checker="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

write() {  # name, then korvu-cli options
    local name="$1"
    shift
    "$cli" generate "$@" --midi "$out/$name.mid" --json "$out/$name.json"
}

write all --bars 8 --seed 11 --bpm 92
write slow --bars 1 --seed 12 --bpm 20 --play-style morphing --motion 1
write fast --bars 16 --seed 13 --bpm 400 --topline spark --bass-style pulse
write topline --bars 4 --seed 14 --topline melodic --stem topline
write bass --bars 4 --seed 15 --stem bass
write flats --bars 4 --seed 16 --key eb --mood jazz --chords-channel 5 --bass-channel 6 --topline-channel 7
write tracks --bars 8 --seed 17 --key f --topline melodic --midi-format 1 --chords-channel 2 --bass-channel 3 --topline-channel 4
write track-bass --bars 2 --seed 18 --midi-format 1 --stem bass --bass-channel 9

/usr/bin/python3 "$checker" "$out/all.mid" 92 8 All "$out/all.json"
/usr/bin/python3 "$checker" "$out/slow.mid" 20 1 All "$out/slow.json"
/usr/bin/python3 "$checker" "$out/fast.mid" 400 16 All "$out/fast.json"
/usr/bin/python3 "$checker" "$out/topline.mid" 92 4 Topline "$out/topline.json"
/usr/bin/python3 "$checker" "$out/bass.mid" 92 4 Bass "$out/bass.json"
/usr/bin/python3 "$checker" "$out/flats.mid" 92 4 All "$out/flats.json"
/usr/bin/python3 "$checker" "$out/tracks.mid" 92 8 All "$out/tracks.json" 1
/usr/bin/python3 "$checker" "$out/track-bass.mid" 92 2 Bass "$out/track-bass.json" 1
