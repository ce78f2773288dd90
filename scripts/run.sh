#!/usr/bin/env bash
# Builds and starts Korvu: the standalone app when there is a display,
# otherwise the command-line tool (arguments are passed to `korvu-cli generate`).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

build_dir="${KORVU_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build_dir" --parallel "$(nproc)" --target Korvu_Standalone korvu-cli >&2

if [ -n "${DISPLAY:-}" ]; then
    exec "$build_dir/Korvu_artefacts/Release/Standalone/Korvu"
fi
exec "$build_dir/tools/korvu-cli" generate "$@"
