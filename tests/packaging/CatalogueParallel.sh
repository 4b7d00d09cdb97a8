#!/usr/bin/env bash
# The manual's GNU parallel example, as written in docs/catalogues.md, run on
# this machine alone (HOSTS=:, GNU parallel's name for the local login) over
# nine files, so in two batches: every file is mastered once, with its report,
# and bit for bit as `vorlane master --out-dir` on one machine masters it.
#   CatalogueParallel.sh SOURCE_DIR VORLANE WORK
set -euo pipefail
source=$1 vorlane=$2 work=$3
if ! command -v parallel > /dev/null; then
    echo "SKIPPED: GNU parallel is not installed (scripts/package installs it)"
    exit 0
fi
command=$(awk '/manual.catalogue_parallel/ { marked = 1 } marked && /^```sh$/ { inside = 1; next }
               inside && /^```$/ { exit } inside { print }' "$source/docs/catalogues.md")
[ -n "$command" ] || { echo "FAIL: no GNU parallel example in docs/catalogues.md"; exit 1; }

rm -rf "$work"
mkdir -p "$work/catalogue"
cd "$work"
"$vorlane" demo --out demo > /dev/null
for i in 1 2 3 4 5 6 7 8 9; do
    "$vorlane" render demo/demo-input.wav "catalogue/track $i.wav" --set out=-$i > /dev/null
done
ls catalogue/*.wav > files.txt

PATH=$(dirname "$vorlane"):$PATH HOSTS=: bash -c "$command" > parallel.txt 2>&1 || { cat parallel.txt; echo "FAIL: the example failed"; exit 1; }
"$vorlane" master catalogue/*.wav --out-dir alone --genre techno --reports > alone.txt
for i in 1 2 3 4 5 6 7 8 9; do
    [ -s "mastered/track $i.json" ] || { echo "FAIL: no report for track $i"; exit 1; }
    cmp -s "mastered/track $i.wav" "alone/track $i.wav" || { echo "FAIL: track $i differs from the one-machine master"; exit 1; }
done
[ "$(ls mastered | wc -l)" -eq 18 ] || { ls mastered; echo "FAIL: mastered/ holds more than the nine tracks and reports"; exit 1; }
echo "PASSED: nine tracks mastered in two batches under GNU parallel, as on one machine"
