#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per timer tick of the running program in play, and of the floor, under callgrind on
# a virtual X display: the whole process (every thread, Qt's event handling and painting
# included), counted from a zeroing during play to a dump a few seconds later (callgrind_control), divided by the ticks in
# that time (calls of GameWindow::onTimer, of the floor's tick). The game is started and launched
# as in run_bench.sh (Enter, Enter, space) and then left alone; its run counts only if every tick
# counted was one in play (four model steps per onTimer), else it is tried again. Prints one line
# per program: instructions, ticks, instructions per tick, and the functions costing most.
# Builds nothing. Usage: bench/tick_instructions.sh PROGRAM [DATA-FOLDER] [SECONDS]
#   SECONDS  how long the count runs, default 4 (about 100 ticks)
#   KEEP=DIR in the environment keeps the dumps there (game.callgrind, floor.callgrind)
# Needs Xvfb, xdotool, ImageMagick (/usr/bin/import), valgrind.
set -uo pipefail
program="$(realpath "$1")"
data="$(realpath "${2:-$(dirname "$program")/share/torvan}")"
collect_seconds="${3:-4}"
floor="$(dirname "$program")/bench/torvan_floor"
source "$(dirname "$0")/../tests/system/xvfb.sh"
source "$(dirname "$0")/game_run.sh"
fail() { echo "tick_instructions: $*" >&2; exit 1; }
[ -x "$program" ] || fail "not a program: $1"
[ -x "$floor" ] || fail "not a program: $floor (build the benchmarks)"
[ -f "$data/initial.txt" ] || fail "no initial.txt in $data"
start_xvfb
prepare_game_folder

# Calls of the functions whose names match a pattern, from a dump written with full names.
calls_of() {
  awk -v pattern="$2" '/^cfn=/ {hit = $0 ~ pattern; next} hit && /^calls=/ {split($1, c, "="); n += c[2]; hit = 0}
                       END {print n + 0}' "$1"
}

# Measures KIND (game or floor); prints its line, or returns 1 when the game left play meanwhile.
measure() {
  local kind="$1" title command tick_pattern
  write_bench_profile
  if [ "$kind" = game ]; then
    title='^TORVAN version 1\.11$'; command="$program"; tick_pattern='GameWindow::onTimer'
  else
    title='^TORVAN floor$'; command="$floor"; tick_pattern='Client::tick'
  fi
  rm -f "$work"/callgrind.out*
  cd "$work/game"
  valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$work/callgrind.out" "$command" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=""
  for _ in $(seq 3000); do
    window="$(xdotool search --name "$title" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "$kind ended: $(cat "$work/program.log")"
    sleep 0.05
  done
  [ -n "$window" ] || fail "no $kind window appeared"
  sleep 3
  if [ "$kind" = game ]; then
    xdotool windowfocus --sync "$window" || fail "could not focus the window"
    for _ in $(seq 20); do
      on_play_screen && break
      xdotool key Return
      sleep 1
    done
    on_play_screen || fail "the game never reached the play screen"
    xdotool key space
    sleep 1
  fi
  # Counts from zero, then a dump of what the play cost.
  callgrind_control -z "$program_pid" >/dev/null 2>&1
  sleep "$collect_seconds"
  callgrind_control -d "$program_pid" >/dev/null 2>&1
  local in_play=yes
  [ "$kind" = game ] && ! on_play_screen && in_play=no
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=""
  local out
  out="$(ls "$work"/callgrind.out.* 2>/dev/null | head -n 1)"
  [ -n "$out" ] && [ -s "$out" ] || fail "no callgrind output for the $kind"
  local total ticks steps
  total="$(awk '/^(summary|totals):/ {print $2; exit}' "$out")"
  ticks="$(calls_of "$out" "$tick_pattern")"
  [ "$ticks" -gt 0 ] || fail "no ticks counted for the $kind"
  [ -n "${KEEP:-}" ] && cp "$out" "$KEEP/$kind.callgrind"
  if [ "$kind" = game ]; then
    steps="$(calls_of "$out" 'Playfield::step\\(')"
    if [ "$in_play" != yes ] || [ "$steps" -ne $((4 * ticks)) ]; then
      echo "  (the game left play: $ticks ticks, $steps steps; again)"
      return 1
    fi
  fi
  awk -v k="$kind" -v t="$total" -v n="$ticks" 'BEGIN {printf "%-5s %d instructions over %d ticks: %d per tick\n", k, t, n, t / n}'
  # Self cost by function: cost lines of a function, not the ones that follow a call.
  awk -v n="$ticks" '/^fn=/ {fn = substr($0, 4); next} /^calls=/ {call = 1; next}
    /^[0-9+-]/ {if (call) call = 0; else self[fn] += $2; next}
    END {for (f in self) printf "%10d  %s\n", self[f] / n, f}' "$out" | sort -rn | head -n 15
  return 0
}

for attempt in 1 2 3 4 5; do measure game && break; done
measure floor
