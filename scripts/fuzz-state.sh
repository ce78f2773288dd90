#!/usr/bin/env bash
# Fuzzes the state decoder (what setStateInformation uses on a host's block) with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, for a bounded
# time. Builds in its own folder with clang; the normal gcc build is untouched.
#
#   bash scripts/fuzz-state.sh [seconds]     (default 120, or KORVU_FUZZ_SECONDS)
#
# The corpus in tests/fuzz/corpus (the known hostile blocks and real states) runs
# first; new inputs the fuzzer finds go to the build folder, and any input that
# faults is saved there as crash-*, leak-* or timeout-* and fails the script.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-${KORVU_FUZZ_SECONDS:-120}}"
build_dir="${KORVU_FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${KORVU_JOBS:-$(nproc)}"

start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVU_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" --parallel "$jobs" --target korvu_state_fuzzer
echo "fuzz-state: built in $(( $(date +%s) - start )) s"

found="$build_dir/fuzz/corpus"
artifacts="$build_dir/fuzz/artifacts/"
mkdir -p "$found" "$artifacts"

# -timeout: one input taking longer is a hang. -max_len: a little above the largest
# seed, so inputs stay small and fast; the decoder's size limits have unit tests.
"$build_dir/tests/fuzz/korvu_state_fuzzer" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -dict=tests/fuzz/state.dict -artifact_prefix="$artifacts" -print_final_stats=1 \
    "$found" tests/fuzz/corpus
echo "fuzz-state: done in $(( $(date +%s) - start )) s"
