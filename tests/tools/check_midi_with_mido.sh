#!/usr/bin/env bash
# Writes MIDI files with korvu-cli in several settings and reads each back
# with Python's mido, an independent and strict parser.
set -euo pipefail
cli="$1"
checker="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

"$cli" generate --bars 8 --seed 11 --bpm 92 --midi "$out/all.mid"
"$cli" generate --bars 1 --seed 12 --bpm 20 --play-style morphing --motion 1 --midi "$out/slow.mid"
"$cli" generate --bars 16 --seed 13 --bpm 400 --topline spark --bass-style pulse --midi "$out/fast.mid"
"$cli" generate --bars 4 --seed 14 --topline melodic --stem topline --midi "$out/topline.mid"
"$cli" generate --bars 4 --seed 15 --stem bass --midi "$out/bass.mid"

/usr/bin/python3 "$checker" "$out/all.mid" 92 8 All
/usr/bin/python3 "$checker" "$out/slow.mid" 20 1 All
/usr/bin/python3 "$checker" "$out/fast.mid" 400 16 All
/usr/bin/python3 "$checker" "$out/topline.mid" 92 4 Topline
/usr/bin/python3 "$checker" "$out/bass.mid" 92 4 Bass
