#!/usr/bin/env bash
# The manual's pictures are the face as it is: scripts/manual-pictures draws
# every page afresh, and each must match its committed picture in docs/screens
# (the drawing is deterministic; up to 200 pixels may differ by more than 8 %,
# a meter digit or two of rounding elsewhere, where one changed line of help
# text is thousands), no committed picture may be left over, and the manual
# shows every one.
#   ManualPictures.sh SOURCE_DIR VORLANE WORK
set -euo pipefail
source=$1 vorlane=$2 work=$3
rm -rf "$work"
VORLANE=$vorlane "$source/scripts/manual-pictures" "$work" > /dev/null
status=0
for fresh in "$work"/*.png; do
    name=$(basename "$fresh")
    committed=$source/docs/screens/$name
    if [ ! -f "$committed" ]; then
        echo "FAIL: docs/screens/$name is missing"
        status=1
        continue
    fi
    # compare prints the number of differing pixels and exits 1 when there are any.
    differing=$(compare -metric AE -fuzz 8% "$fresh" "$committed" null: 2>&1 || true)
    if ! [[ "$differing" =~ ^[0-9]+$ ]] || [ "$differing" -gt 200 ]; then
        echo "FAIL: docs/screens/$name is out of date ($differing pixels differ): run scripts/manual-pictures"
        status=1
    fi
    grep -q "(screens/$name)" "$source/docs/manual.md" || { echo "FAIL: docs/manual.md does not show screens/$name"; status=1; }
done
for committed in "$source"/docs/screens/*.png; do
    [ -f "$work/$(basename "$committed")" ] || { echo "FAIL: $committed is no page the tool draws"; status=1; }
done
exit $status
