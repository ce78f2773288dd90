#!/usr/bin/env bash
# Builds the engine and processor test suites with AddressSanitizer + UBSan
# and the processor suite with ThreadSanitizer, each in a build folder of its
# own, and runs them. Called by scripts/test.sh; runs alone as well.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${KORVU_JOBS:-$(nproc)}"

engine_suites=(korvu_model_tests korvu_harmony_tests korvu_phrase_tests korvu_performance_tests
               korvu_sound_tests korvu_export_tests korvu_transport_tests korvu_playback_tests korvu_document_tests
               korvu_processor_tests)

configure() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVU_BUILD_BENCHMARKS=OFF \
          -DKORVU_WARNINGS_AS_ERRORS=ON "${@:2}" > /dev/null
}

echo "== AddressSanitizer + UBSan: engine and processor suites"
configure build-asan -DKORVU_SANITIZERS=ON
cmake --build build-asan --parallel "$jobs" --target "${engine_suites[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for suite in "${engine_suites[@]}"; do
    binary=$(find build-asan/tests -name "$suite" -type f -perm -u+x | head -n 1)
    "$binary" --gtest_brief=1
done

echo "== ThreadSanitizer: processor suite"
configure build-tsan -DKORVU_TSAN=ON
cmake --build build-tsan --parallel "$jobs" --target korvu_processor_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/processor/korvu_processor_tests --gtest_brief=1
echo "sanitizers: clean"
