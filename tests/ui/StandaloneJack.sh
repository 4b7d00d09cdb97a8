#!/usr/bin/env bash
# Opens the Standalone app on a machine with a JACK server and no ALSA device (ALSA
# reads an empty configuration here), as with JACK or PipeWire's JACK and no sound
# card: the app must open JACK by itself. Starts a dummy server of its own under a
# name nobody else uses, checks that the app's ports appear connected to the
# server's, plays a -12 dBFS tone into it and records what comes out (a fresh
# instance passes it at unity gain), then ends only what it started.
# Usage: OnDisplay.sh StandaloneJack.sh APP VORLANE WORK_DIR
# Needs jackd, jack_wait, jack_lsp, jack_connect, jack_disconnect, jack_metro and
# jack_rec (jackd2).
set -euo pipefail
app="$1"; vorlane="$2"; work="$3"

for tool in jackd jack_wait jack_lsp jack_connect jack_disconnect jack_metro jack_rec; do
    command -v "$tool" > /dev/null || { echo "missing $tool: install jackd2 (scripts/setup)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work/home/.config"
# The wrapper mutes its input unless told otherwise.
echo '<PROPERTIES><VALUE name="shouldMuteInput" val="0"/></PROPERTIES>' > "$work/home/.config/Vorlane.settings"
: > "$work/alsa.conf"
export JACK_DEFAULT_SERVER="vorlane-test-$$-$RANDOM"

# Ended last first: the server outlives its clients.
pids=()
stop() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null || true
        wait "${pids[i]}" 2> /dev/null || true
    done
}
trap stop EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1 || { echo "the JACK server did not start"; cat "$work/jackd.log"; exit 1; }

HOME="$work/home" ALSA_CONFIG_PATH="$work/alsa.conf" "$app" > "$work/app.log" 2>&1 &
pids+=($!)
ports=""
for _ in $(seq 1 150); do
    ports=$(jack_lsp Vorlane: 2> /dev/null || true)
    [ "$(grep -c '^Vorlane:out_' <<< "$ports")" -ge 2 ] && [ "$(grep -c '^Vorlane:in_' <<< "$ports")" -ge 2 ] && break
    sleep 0.2
done
echo "the app's JACK ports:" $ports
[ "$(grep -c '^Vorlane:out_' <<< "$ports")" -ge 2 ] \
    || { echo "the Standalone opened no JACK ports"; jack_lsp; tail -20 "$work/app.log"; exit 1; }
for channel in 1 2; do
    jack_lsp -c "Vorlane:out_$channel" | grep -q "system:playback_$channel" \
        || { echo "Vorlane:out_$channel does not play to system:playback_$channel"; jack_lsp -c; exit 1; }
done

# The tone into both inputs instead of the server's (silent) capture ports.
jack_metro -n tone -b 120 -f 997 -A 0.25 -D 400 > "$work/tone.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do
    jack_lsp | grep -q '^tone:' && break
    sleep 0.1
done
for channel in 1 2; do
    jack_disconnect "system:capture_$channel" "Vorlane:in_$channel" 2> /dev/null || true
    jack_connect tone:120_bpm "Vorlane:in_$channel"
done
jack_rec -f "$work/out.wav" -d 3 -b 24 Vorlane:out_1 Vorlane:out_2 > "$work/rec.log" 2>&1

"$vorlane" meter "$work/out.wav" --json > "$work/out.json" 2>&1 || { cat "$work/out.json"; exit 1; }
peak=$(sed -n 's/.*"samplePeakDb": *\([-0-9.]*\).*/\1/p' "$work/out.json")
channels=$(sed -n 's/.*"channels": *\([0-9]*\).*/\1/p' "$work/out.json")
echo "out of the app: $channels channels, sample peak ${peak:-none} dBFS (the tone: -12.04)"
[ "$channels" = 2 ] && awk -v p="$peak" 'BEGIN { exit !(p > -12.34 && p < -11.74) }' \
    || { echo "the tone did not come out of the app at its level"; cat "$work/out.json"; exit 1; }
# Each channel carries it.
sed -n '/"truePeakDbPerChannel"/,/]/p' "$work/out.json" | grep -o -- '-[0-9.]*' \
    | awk '{ if ($1 < -13) bad = 1; n++ } END { exit bad || n != 2 }' \
    || { echo "a channel lacks the tone"; cat "$work/out.json"; exit 1; }
echo "the Standalone plays through JACK"
