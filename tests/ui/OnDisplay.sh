#!/usr/bin/env bash
# Runs a command on a fresh virtual display (Xvfb) of 1600 x 1000, room for the
# face at full size. JUCE looks up the window
# manager's atoms without creating them, so with no window manager running they
# are made here first; -noreset keeps them after xprop disconnects.
# Usage: OnDisplay.sh COMMAND [ARGS...]
set -euo pipefail
command -v xvfb-run > /dev/null || { echo "missing xvfb-run: install xvfb (scripts/setup)"; exit 1; }
if [ -z "${VORLANE_ON_DISPLAY:-}" ]; then
    VORLANE_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$0" "$@"
fi
for atom in WM_PROTOCOLS WM_STATE; do
    xprop -root -f VORLANE_ATOM 32a -set VORLANE_ATOM "$atom"
done
exec "$@"
