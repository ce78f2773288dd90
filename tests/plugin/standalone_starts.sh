#!/usr/bin/env bash
# The standalone app starts on a virtual display (without a sound card) and
# keeps running until it is stopped. It runs with a home folder of its own,
# so its settings and update state never touch the user's.
set -euo pipefail
app="$1"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

result=$(HOME="$home" xvfb-run -a sh -c "openbox >/dev/null 2>&1 & sleep 1; timeout 6 '$app' >/dev/null 2>&1; echo \$?")
if [ "$result" = "124" ]; then
    echo "standalone ran until stopped"
    exit 0
fi
echo "FAIL: the standalone app exited early with status $result" >&2
exit 1
