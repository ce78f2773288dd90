#!/usr/bin/env bash
# Times the offline render of a dense 16-bar phrase as `korvu-cli --wav` does
# it (Analog Juno Pad, the dearest preset, broken chords at full motion) and
# prints the median wall time of each binary. Several binaries (say, a copy
# built before a change and the current one) take turns run by run, so load
# from other work on the machine falls on all of them alike.
#
#   bash scripts/time-offline-render.sh [runs] [korvu-cli ...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
shift || true
binaries=("$@")
[ ${#binaries[@]} -eq 0 ] && binaries=("$root/build/tools/korvu-cli")

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

for ((run = 1; run <= runs; run++)); do
    for index in "${!binaries[@]}"; do
        start=$(date +%s%N)
        "${binaries[$index]}" generate --bars 16 --seed 7 --preset 1 --play-style 2 --motion 1 \
            --wav "$scratch/render.wav" > /dev/null
        end=$(date +%s%N)
        echo $(((end - start) / 1000000)) >> "$scratch/times-$index"
    done
done

for index in "${!binaries[@]}"; do
    median=$(sort -n "$scratch/times-$index" | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }')
    echo "${binaries[$index]}: median ${median} ms of ${runs} ($(sort -n "$scratch/times-$index" | tr '\n' ' '))"
done
