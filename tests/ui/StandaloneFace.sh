#!/usr/bin/env bash
# Opens the Standalone app and checks that its window shows the face: the
# editor's area of a screen capture against the reference render of a fresh face
# (the screen's own area left out, as in FaceImageTest.cpp). Runs on a display of
# at least 1300 x 890, such as OnDisplay.sh gives.
# Usage: OnDisplay.sh StandaloneFace.sh APP REFERENCE.png WORK_DIR
# Needs import and compare (imagemagick), xwininfo (x11-utils).
set -euo pipefail
app="$1"; reference="$2"; work="$3"

for tool in xwininfo import compare convert; do
    command -v "$tool" > /dev/null || { echo "missing $tool: install xvfb, imagemagick and x11-utils (scripts/setup)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/home"
HOME="$work/home" "$app" > "$work/app.log" 2>&1 &
pid=$!
trap 'kill $pid 2> /dev/null || true' EXIT

# The window appears once the app has started, first small, then at the editor's
# size; give it a moment to paint after that.
x=0; y=0; w=0; h=0
for _ in $(seq 1 150); do
    # The app's top-level window: '0x... "Vorlane": ("Vorlane" "Vorlane")  WxH+X+Y  +X+Y'.
    line=$(xwininfo -root -tree | grep -m1 '"Vorlane": ("Vorlane"' || true)
    if [ -n "$line" ]; then
        read -r x y w h <<< "$(sed -E 's/.*\)  *([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+).*/\3 \4 \1 \2/' <<< "$line")"
        [ "$w" -ge 1280 ] && [ "$h" -ge 800 ] && break
    fi
    sleep 0.2
done
echo "window at $x,$y, $w x $h"
[ "$w" -ge 1280 ] && [ "$h" -ge 800 ] || { echo "no window of the face's size appeared"; cat "$work/app.log"; exit 1; }
sleep 2
import -window root "$work/capture.png"

# The editor fills the window's bottom below the title and notice bars, inside a 1-pixel border.
left=$((x + (w - 1280) / 2)); top=$((y + h - 801))
screen="rectangle 38,88 941,563"
convert "$work/capture.png" -crop "1280x800+$left+$top" +repage -fill black -draw "$screen" "$work/editor.png"
convert "$reference" -fill black -draw "$screen" "$work/reference.png"
# compare exits non-zero whenever the images differ at all.
error=$( (compare -metric MAE "$work/editor.png" "$work/reference.png" null: 2>&1 || true) | sed -E 's/.*\((.*)\).*/\1/')
echo "mean difference from the reference face: $error"
# A blank or shifted window differs by 0.02 and more; the face itself by almost nothing.
awk -v e="$error" 'BEGIN { exit !(e < 0.005) }' || { echo "the window does not show the face"; exit 1; }
echo "the window shows the face"
