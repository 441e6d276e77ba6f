#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per timer tick of the running program in play, and of the floor, under callgrind on
# a virtual X display: the whole process (every thread, Qt's event handling and painting
# included), counted from a zeroing during play to a dump a few seconds later (callgrind_control), divided by the ticks in
# that time (calls of GameWindow::onTimer, of the floor's tick). The game is started and launched
# as in run_bench.sh (Enter, Enter, space) and then left alone; its run counts only if every tick
# counted was one in play (four model steps per onTimer), else it is tried again. Prints one line
# per program: instructions, ticks, instructions per tick, and the functions costing most; then
# the game's figure against the floor's.
# At a zoom the game starts with it from its profile and the floor is as many times as large;
# in full screen both get F11's state (the game by the key, the floor by its option) and are then
# given the whole screen as a window manager would give it (xdotool: there is none on the display).
# Builds nothing. Usage:
#   bench/tick_instructions.sh [--zoom N | --full-screen] PROGRAM [DATA-FOLDER] [SECONDS]
#   --zoom N       the window at zoom N (a 1920 x 1440 display for N > 1)
#   --full-screen  full screen on a 1920 x 1080 display
#   SECONDS        how long the count runs, default 4 (about 100 ticks)
#   KEEP=DIR in the environment keeps the dumps there (game.callgrind, floor.callgrind)
# Needs Xvfb, xdotool, ImageMagick (/usr/bin/import), valgrind.
set -uo pipefail
zoom=1; full_screen=no; positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --zoom) zoom="$2"; shift 2 ;;
    --full-screen) full_screen=yes; shift ;;
    *) positional+=("$1"); shift ;;
  esac
done
set -- "${positional[@]}"
[ $# -ge 1 ] || { echo "usage: tick_instructions.sh [--zoom N | --full-screen] PROGRAM [DATA-FOLDER] [SECONDS]" >&2; exit 1; }
program="$(realpath "$1")"
data="$(realpath "${2:-$(dirname "$program")/share/torvan}")"
collect_seconds="${3:-4}"
floor="$(dirname "$program")/bench/torvan_floor"
# shellcheck source=../tests/system/screen.sh
source "$(dirname "$0")/../tests/system/screen.sh"
# shellcheck source=game_run.sh
source "$(dirname "$0")/game_run.sh"
# shellcheck source=needs.sh
source "$(dirname "$0")/needs.sh"
needs Xvfb xdotool /usr/bin/import valgrind callgrind_control
fail() { echo "tick_instructions: $*" >&2; exit 1; }
[ -x "$program" ] || fail "not a program: $1"
[ -x "$floor" ] || fail "not a program: $floor (build the benchmarks)"
[ -f "$data/initial.txt" ] || fail "no initial.txt in $data"
screen=""
[ "$zoom" -gt 1 ] && screen=1920x1440
[ "$full_screen" = yes ] && screen=1920x1080
start_xvfb $screen
window_title_of "$program"
prepare_game_folder
[ "$zoom" -gt 1 ] && bench_zoom="$zoom"
if [ "$full_screen" = yes ]; then label="full screen"; else label="zoom $zoom"; fi

# Calls of the functions whose names match a pattern, from a dump written with full names.
calls_of() {
  awk -v pattern="$2" '/^cfn=/ {hit = $0 ~ pattern; next} hit && /^calls=/ {split($1, c, "="); n += c[2]; hit = 0}
                       END {print n + 0}' "$1"
}

# Measures KIND (game or floor); prints its line, or returns 1 when the game left play meanwhile,
# 2 when the program found no display.
measure() {
  local kind="$1" title command tick_pattern
  write_bench_profile
  if [ "$kind" = game ]; then
    title="$window_pattern"; command=("$program"); tick_pattern='GameWindow::onTimer'
  else
    title='^TORVAN floor$'; command=("$floor" --zoom "$zoom"); tick_pattern='Client::tick'
    [ "$full_screen" = yes ] && command=("$floor" --full-screen)
  fi
  rm -f "$work"/callgrind.out*
  cd "$work/game" || fail "no folder $work/game"
  valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$work/callgrind.out" "${command[@]}" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=""
  for _ in $(seq 3000); do
    window="$(xdotool search --name "$title" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    if ! kill -0 "$program_pid" 2>/dev/null; then
      # Another display server of this machine can take the number just picked: a new one.
      grep -qE 'cannot open a display|could not connect to display' "$work/program.log" && { echo "  (no display; again)"; return 2; }
      fail "$kind ended: $(cat "$work/program.log")"
    fi
    sleep 0.05
  done
  [ -n "$window" ] || fail "no $kind window appeared"
  sleep 3
  xdotool windowfocus --sync "$window" || fail "could not focus the window"
  if [ "$full_screen" = yes ]; then
    local menu
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^HEIGHT=')"
    menu=$((HEIGHT - 416))
    [ "$kind" = game ] && xdotool key F11
    sleep 1
    xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1080
    sleep 1
    find_view 1 "$menu"
  else
    find_view "$zoom"
  fi
  if [ "$kind" = game ]; then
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
  per_tick[$kind]=$((total / ticks))
  # Self cost by function: cost lines of a function, not the ones that follow a call.
  awk -v n="$ticks" '/^fn=/ {fn = substr($0, 4); next} /^calls=/ {call = 1; next}
    /^[0-9+-]/ {if (call) call = 0; else self[fn] += $2; next}
    END {for (f in self) printf "%10d  %s\n", self[f] / n, f}' "$out" | sort -rn | head -n 15
  return 0
}

# Measures KIND, again when it left play or found no display (then on a new display).
measure_until_done() {
  local status
  for _ in 1 2 3 4 5; do
    measure "$1"; status=$?
    [ "$status" -eq 0 ] && return 0
    if [ "$status" -eq 2 ]; then
      kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$work/display"
      start_xvfb $screen
    fi
  done
  return 1
}

declare -A per_tick
measure_until_done game
measure_until_done floor || fail "the floor could not be measured"
[ -n "${per_tick[game]:-}" ] || fail "the game never stayed in play for the count"
awk -v l="$label" -v g="${per_tick[game]}" -v f="${per_tick[floor]}" \
  'BEGIN {printf "%s: game %d, floor %d instructions per tick, game/floor %.2f\n", l, g, f, g / f}'
