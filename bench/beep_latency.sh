#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Beep latency: starts a private PulseAudio server with a null sink and runs beep_latency on it,
# which times each beep from the DosBeep call to its first samples in the sink's monitor.
# Usage: bench/beep_latency.sh BUILD-DIR [N]   (e.g. build/normal 40)
set -euo pipefail
source "$(dirname "$0")/needs.sh"
needs pulseaudio pactl
program="$(realpath "$1")/bench/beep_latency"
[ -x "$program" ] || { echo "beep_latency.sh: not built: $program" >&2; exit 1; }
runtime="$(mktemp -d)"
cleanup() {
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
mkdir -p "$runtime/pulse"
echo "autospawn = no" > "$runtime/client.conf"
export XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse" HOME="$runtime"
export PULSE_CLIENTCONFIG="$runtime/client.conf" PULSE_SERVER="unix:$runtime/pulse/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=error \
  -L "module-null-sink sink_name=torvan_null rate=44100 norewinds=1" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" 2>/dev/null &
server=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "beep_latency.sh: pulseaudio did not answer" >&2; exit 1; }
"$program" torvan_null "${2:-40}"
