#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Beep latency: starts a private PulseAudio server with a null sink and runs beep_latency on it,
# which times each beep from the DosBeep call to its first samples in the sink's monitor (the first
# beep, the later ones, those after a quiet spell and those a tick after a beep: median, minimum,
# p90, maximum, standard deviation; and the spacing of beeps called a tick apart). The engine's
# trace lines follow (a device that ran dry and got longer blocks says so), and the load average.
# --load N runs `stress-ng --cpu N` beside it for as long as the run takes (bounded: at most
# 10 minutes).
# Usage: bench/beep_latency.sh [--load N] BUILD-DIR [BEEPS]   (e.g. build/normal 40)
set -euo pipefail
load=""
if [ "${1:-}" = --load ]; then load="$2"; shift 2; fi
source "$(dirname "$0")/needs.sh"
needs pulseaudio pactl
fail() { echo "beep_latency.sh: $*" >&2; exit 1; }
program="$(realpath "$1")/bench/beep_latency"
[ -x "$program" ] || fail "not built: $program"
source "$(dirname "$0")/pulse_server.sh"
runtime="$(mktemp -d)"
stress=""
cleanup() {
  [ -n "$stress" ] && kill "$stress" 2>/dev/null && wait "$stress" 2>/dev/null
  stop_pulse_server
  rm -rf "$runtime"
}
trap cleanup EXIT
start_pulse_server "$runtime"
if [ -n "$load" ]; then
  command -v stress-ng >/dev/null || fail "stress-ng is not installed"
  stress-ng --cpu "$load" --timeout 600 >/dev/null 2>&1 &
  stress=$!
  # Its workers running before the first beep.
  sleep 2
  echo "beside stress-ng --cpu $load"
fi
HOME="$runtime" XDG_RUNTIME_DIR="$runtime" TORVAN_TRACE=1 "$program" torvan_null "${2:-40}" 2>"$runtime/trace"
grep '^DosBeep' "$runtime/trace" || true
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
