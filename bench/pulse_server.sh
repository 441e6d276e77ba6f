# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the benchmarks that play sound: start_pulse_server starts a private PulseAudio server
# with one null sink, torvan_null (44.1 kHz, no rewinds: its monitor hears what a listener would),
# in a runtime folder under $1, and points this shell's PulseAudio clients at it; stop_pulse_server
# ends it. Needs fail().
start_pulse_server() {
  local runtime="$1"
  mkdir -p "$runtime/pulse"
  echo "autospawn = no" >"$runtime/client.conf"
  export PULSE_RUNTIME_PATH="$runtime/pulse" PULSE_CLIENTCONFIG="$runtime/client.conf"
  export PULSE_SERVER="unix:$runtime/pulse/native"
  HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=error \
    -L "module-null-sink sink_name=torvan_null rate=44100 norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" 2>/dev/null &
  pulse_pid=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "pulseaudio did not answer"
}

stop_pulse_server() {
  [ -n "${pulse_pid:-}" ] || return 0
  kill "$pulse_pid" 2>/dev/null
  wait "$pulse_pid" 2>/dev/null
  pulse_pid=""
}
