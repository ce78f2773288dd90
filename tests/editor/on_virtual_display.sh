#!/usr/bin/env bash
# Runs a test program on a virtual X display with a window manager. Keyboard
# focus, dialogs and the pointer need real windows, and JUCE's X11 code ends
# the process with a BadAtom error when no window manager runs.
set -euo pipefail
program="$1"
shift

xvfb-run -a -s "-screen 0 1600x1000x24" \
    sh -c 'openbox >/dev/null 2>&1 & sleep 1; exec "$0" "$@"' "$program" "$@"
