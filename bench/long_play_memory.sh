#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory in long play: the real program on a virtual X display played by script for a number of
# minutes (default 20) as a player would: steering keys held for a moment, M switching the mouse
# steering (on at the start), the pointer swept over the window, a game given up now and then, and on the title H
# showing the hall, Enter opening a kept game's replay in its window, Esc closing it and the hall.
# Keys are held for up to two and a half seconds, and a game is given up after four minutes: long
# games, as a player who is good at it plays them. The first is given up after half a minute, so
# that the warm-up has seen the hall and a replay too.
# The resident memory (VmRSS) of the game's process is read each minute; at the end the growth per
# minute after the warm-up (the first WARM minutes, default 2) as the least-squares slope of the
# minutes' samples, in kB a minute.
# With --sound the profile has the sound on and the program plays to a private PulseAudio server
# with a null sink (without, the sound is off).
# With --wrap "COMMAND ..." the program runs under that command (heaptrack, valgrind --tool=massif;
# the RSS is then the wrapper's). The program is closed as a window manager closes it at the end,
# so a sanitizer build's leak check runs: with --leak-check the script fails when its report
# ($work/program.log) names a leak, or the program's exit code is not 0.
# Usage:
#   bench/long_play_memory.sh [--minutes N] [--warm W] [--sound] [--wrap "COMMAND"] [--leak-check] PROGRAM CLOSER [DATA-FOLDER]
#   PROGRAM      the built program, e.g. build/normal/torvan
#   CLOSER       tests/system/close_window of the same build (sends WM_DELETE_WINDOW)
#   DATA-FOLDER  the default installation; default: share/torvan beside PROGRAM
# Needs Xvfb, xdotool and ImageMagick.
set -uo pipefail
minutes=20; warm=2; wrap=""; leak_check=no; sound=0; positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --warm) warm="$2"; shift 2 ;;
    --wrap) wrap="$2"; shift 2 ;;
    --leak-check) leak_check=yes; shift ;;
    --sound) sound=1; shift ;;
    *) positional+=("$1"); shift ;;
  esac
done
set -- "${positional[@]}"
fail() { echo "long_play_memory: $*" >&2; [ -s "${work:-/nonexistent}/program.log" ] && tail -n 40 "$work/program.log" >&2; exit 1; }
[ $# -ge 2 ] || fail "usage: long_play_memory.sh [--minutes N] [--warm W] [--wrap COMMAND] [--leak-check] PROGRAM CLOSER [DATA-FOLDER]"
program="$(realpath "$1")"; closer="$(realpath "$2")"
data="$(realpath "${3:-$(dirname "$program")/share/torvan}")"
source "$(dirname "$0")/../tests/system/screen.sh"
source "$(dirname "$0")/game_run.sh"
source "$(dirname "$0")/needs.sh"
needs Xvfb xdotool "$convert" "$import"
fail() { echo "long_play_memory: $*" >&2; [ -s "$work/program.log" ] && tail -n 40 "$work/program.log" >&2; exit 1; }
[ -x "$program" ] || fail "not a program: $1"
[ -x "$closer" ] || fail "not a program: $2"

start_xvfb
window_title_of "$program"
copy_installation "$data"
read -r profile_name title_picture _ <"$work/game/initial.txt"
# A high score out of reach: no name entry stops the script.
# The mouse steering on at first: the pointer's moves steer until M switches it.
printf '[torvan]\nsound=%s\nmouse=1\nhsperson=Bench\nhscore=99999999\n' "$sound" >"$work/config/torvan/$profile_name"
if [ "$sound" = 1 ]; then
  needs pulseaudio pactl
  mkdir -p "$work/runtime/pulse"
  echo "autospawn = no" >"$work/client.conf"
  export PULSE_RUNTIME_PATH="$work/runtime/pulse" PULSE_CLIENTCONFIG="$work/client.conf"
  export PULSE_SERVER="unix:$work/runtime/pulse/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-level=error \
    -L "module-null-sink sink_name=torvan_null rate=44100" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$work/runtime/pulse/native" 2>/dev/null &
  server_pid=$!
  more_cleanup() { kill "$server_pid" 2>/dev/null; }
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || fail "pulseaudio did not answer"
fi
"$convert" "$work/game/$title_picture" -gravity SouthWest -crop 420x150+0+0 +repage -depth 8 ppm:"$work/title-bottom.ppm" ||
  fail "cannot read the title picture"
on_title() {
  "$import" -window "$window" -gravity SouthWest -crop 420x150+0+0 +repage -depth 8 ppm:- 2>/dev/null |
    cmp -s - "$work/title-bottom.ppm"
}

cd "$work/game" || fail "no folder $work/game"
# shellcheck disable=SC2086
$wrap "$program" >"$work/program.log" 2>&1 &
program_pid=$!
window="$(timeout 120 xdotool search --sync --name "$window_pattern" | head -n 1)"
[ -n "$window" ] || fail "no window appeared"
# The process whose memory counts: the program itself, under a wrapper its child.
measured="$program_pid"
for _ in $(seq 100); do
  child="$(pgrep -P "$program_pid" -f "$(basename "$program")" | head -n 1)"
  [ -n "$wrap" ] && [ -n "$child" ] && { measured="$child"; break; }
  [ -z "$wrap" ] && break
  sleep 0.1
done
rss_of() { awk '$1 == "VmRSS:" {print $2}' "/proc/$measured/status" 2>/dev/null; }
until on_title; do sleep 0.2; kill -0 "$program_pid" 2>/dev/null || fail "the program ended"; done
xdotool windowfocus --sync "$window" || fail "could not focus the window"

# Into a level from wherever the game stands: Enter until the play screen shows, then launch.
enter_level() {
  for _ in $(seq 12); do
    on_play_screen && break
    xdotool key Return
    sleep 0.3
  done
  on_play_screen && xdotool key space
}

# On the title: the hall, the best game's replay in a window of its own, closed with Esc.
visit_hall() {
  xdotool key h
  sleep 0.5
  xdotool key Return
  local replay="" deadline=$((SECONDS + 15))
  while [ "$SECONDS" -lt "$deadline" ]; do
    replay="$(xdotool search --name 'REPLAY of ' 2>/dev/null | head -n 1)"
    [ -n "$replay" ] && break
    sleep 0.25
  done
  if [ -n "$replay" ]; then
    sleep 2
    xdotool windowfocus --sync "$replay" 2>/dev/null && xdotool key Escape
    deadline=$((SECONDS + 30))
    while xdotool search --name 'REPLAY of ' >/dev/null 2>&1 && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.25; done
    hall_replays=$((hall_replays + 1))
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Escape
  sleep 0.3
}

geometry="$(xdotool getwindowgeometry --shell "$window")"
eval "$(grep -E '^(WIDTH|HEIGHT)=' <<<"$geometry")"
samples=(); hall_replays=0; games=0; mouse_switches=0
start=$SECONDS; next_sample=$SECONDS; next_give_up=$((SECONDS + 30))
RANDOM=7
samples+=("$(rss_of)")
echo "minute 0: RSS $(rss_of) kB"
next_sample=$((start + 60))
while [ $((SECONDS - start)) -lt $((minutes * 60)) ]; do
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended during the play"
  if [ "$SECONDS" -ge "$next_sample" ]; then
    samples+=("$(rss_of)")
    echo "minute $((${#samples[@]} - 1)): RSS ${samples[-1]} kB (games ${games}, hall replays ${hall_replays}, M ${mouse_switches})"
    next_sample=$((next_sample + 60))
  fi
  if ! on_play_screen; then
    if on_title; then
      visit_hall
      games=$((games + 1))
    fi
    enter_level
    continue
  fi
  if [ "$SECONDS" -ge "$next_give_up" ]; then
    xdotool key Escape
    sleep 0.5
    xdotool key Return
    sleep 0.5
    next_give_up=$((SECONDS + 240))
    continue
  fi
  case $((RANDOM % 8)) in
    0 | 1) xdotool keydown Left; sleep "$((RANDOM % 3)).$((2 + RANDOM % 6))"; xdotool keyup Left ;;
    2 | 3) xdotool keydown Right; sleep "$((RANDOM % 3)).$((2 + RANDOM % 6))"; xdotool keyup Right ;;
    # The pointer swept over the window, a move every 50 ms.
    4 | 5 | 6) x=$((RANDOM % WIDTH)); y=$((RANDOM % HEIGHT))
       for _ in $(seq 20); do
         x=$(((x + RANDOM % 41 - 20 + WIDTH) % WIDTH)); y=$(((y + RANDOM % 41 - 20 + HEIGHT) % HEIGHT))
         xdotool mousemove --window "$window" "$x" "$y"; sleep 0.05
       done ;;
    7) xdotool key m; mouse_switches=$((mouse_switches + 1)) ;;
  esac
  sleep "0.$((2 + RANDOM % 5))"
done
samples+=("$(rss_of)")
echo "minute $((${#samples[@]} - 1)): RSS ${samples[-1]} kB (games ${games}, hall replays ${hall_replays}, M ${mouse_switches})"

close_program "$window"
printf '%s\n' "${samples[@]}" | awk -v warm="$warm" '
  { rss[NR - 1] = $1 }
  END {
    n = 0; sx = sy = sxx = sxy = 0
    for (m = warm; m in rss; m++) { n++; sx += m; sy += rss[m]; sxx += m * m; sxy += m * rss[m] }
    if (n < 2) { print "too few minutes after the warm-up for a growth"; exit }
    slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    printf "RSS %d kB at the start, %d kB after the warm-up (minute %d), %d kB at the end\n", rss[0], rss[warm], warm, rss[NR - 1]
    printf "growth after the warm-up: %+.1f kB a minute (least squares over minutes %d..%d; aim at most +10)\n", slope, warm, NR - 1
  }'
echo "exit code $status"
if [ "$leak_check" = yes ]; then
  grep -q "ERROR: LeakSanitizer\|ERROR: AddressSanitizer" "$work/program.log" && fail "the sanitizer reported:
$(grep -A 30 'ERROR: ' "$work/program.log" | head -n 60)"
  [ "$status" = 0 ] || fail "the program's exit code was $status"
  echo "leak check: no report from the sanitizer"
fi
