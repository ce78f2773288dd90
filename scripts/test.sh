#!/usr/bin/env bash
# Builds Korvu and runs every test. Installs the Debian packages it needs first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

build_dir="${KORVU_BUILD_DIR:-build}"
jobs="${KORVU_JOBS:-$(nproc)}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVU_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir" --parallel "$jobs"

# The state decoder under libFuzzer with ASan and UBSan, in its own clang build
# folder, for a bounded time (KORVU_FUZZ_SECONDS, default 120).
bash scripts/fuzz-state.sh

# The engine and processor suites under AddressSanitizer + UBSan, and the
# processor suite (threads included) under ThreadSanitizer, each in a build
# folder of its own.
bash scripts/sanitizers.sh

# Every suite last, so its summary closes the run.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600
