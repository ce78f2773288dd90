#!/usr/bin/env bash
# The standalone app starts on a virtual display (without a sound card), keeps
# running until it is stopped, and on an interrupt quits cleanly, saving its
# settings where they belong. It runs with a home folder of its own, so its
# settings and update state never touch the user's.
set -euo pipefail
app="$1"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# SIGINT asks the app to quit; the -k kill only follows if it hangs.
result=$(HOME="$home" xvfb-run -a sh -c "openbox >/dev/null 2>&1 & sleep 1; timeout -k 5 -s INT 6 '$app' >/dev/null 2>&1; echo \$?")
if [ "$result" != "124" ]; then
    echo "FAIL: the standalone app exited early or had to be killed (status $result)" >&2
    exit 1
fi

settings="$home/.config/Oskel/Korvu/Korvu.settings"
if [ ! -f "$settings" ]; then
    echo "FAIL: the standalone app did not save $settings when it quit" >&2
    exit 1
fi
echo "standalone ran until stopped and saved its settings"
