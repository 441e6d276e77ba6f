#!/usr/bin/env bash
# Run benchmark of the real program: plays it on a virtual X display for 30 s and measures
#   - the time from start to the first painted frame (aim: under 300 ms),
#   - the CPU time of the process, utime + stime from /proc/PID/stat, as % of one core over the
#     wall time since its start (aim: under 2 %), and the same over the 30 s of play alone,
#   - the peak resident memory, VmHWM from /proc/PID/status (aim: under 60 MB).
# The first frame: no trace line marks the first paint, so the window is looked for in a tight
# loop (xdotool search without --sync, which retries only every half second) and then captured
# with import until the bottom 150 rows of the client area equal the title picture's; the time is
# the end of the first matching capture (an upper bound), the start of the capture before it is
# shown as the lower bound. The trace line " message loop in" (TORVAN_TRACE=1), which comes just
# before the first paint is handled, is timed as well.
# Play: Enter, Enter, space, then now and then a steering key held for a moment (xdotool
# keydown/keyup); whenever the play screen is gone (ball lost, level cleared) Enter leads back
# into a level and space launches again. The profile starts with sound off and a high score out
# of reach, so no name entry stops the play.
# Builds nothing. Usage: bench/run_bench.sh PROGRAM [DATA-FOLDER] [SECONDS]
#   PROGRAM      the built program, e.g. build/normal/torvan
#   DATA-FOLDER  the default installation (initial.txt and the pictures); default: share/torvan
#                beside PROGRAM
#   SECONDS      length of the play, default 30
# Needs Xvfb, xdotool and ImageMagick (/usr/bin/convert, /usr/bin/import).
set -uo pipefail
program="$(realpath "$1")"
data="$(realpath "${2:-$(dirname "$program")/share/torvan}")"
play_seconds="${3:-30}"
convert=/usr/bin/convert; import=/usr/bin/import
source "$(dirname "$0")/../tests/system/xvfb.sh"
fail() { echo "run_bench: $*" >&2; exit 1; }
[ -x "$program" ] || fail "not a program: $1"
[ -f "$data/initial.txt" ] || fail "no initial.txt in $data"

start_xvfb

mkdir -p "$work/game" "$work/home" "$work/config/torvan" "$work/runtime"
chmod 700 "$work/runtime"
cp "$data/initial.txt" "$data"/*.bmp "$work/game/"
read -r profile_name title_picture _ <"$work/game/initial.txt"
printf '[torvan]\nsound=0\nhsperson=Bench\nhscore=99999999\n' >"$work/config/torvan/$profile_name"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
# The title screen's bottom 150 rows are the title picture's, untouched by its text.
"$convert" "$work/game/$title_picture" -gravity SouthWest -crop 420x150+0+0 +repage -depth 8 ppm:"$work/title-bottom.ppm" ||
  fail "cannot read the title picture"

now_us() { local t="$EPOCHREALTIME"; echo "${t/./}"; }
ms_since_start() { echo $((($1 - start_us) / 1000)); }

cd "$work/game"
start_us="$(now_us)"
TORVAN_TRACE=1 "$program" 2> >(while IFS= read -r line; do echo "$(now_us) $line"; done >"$work/trace.log") \
  >"$work/program.log" &
program_pid=$!

window=""
for _ in $(seq 20000); do
  window="$(xdotool search --name '^TORVAN version 1\.11$' 2>/dev/null | head -n 1)"
  [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log" "$work/trace.log")"
done
[ -n "$window" ] || fail "no window appeared"
window_us="$(now_us)"

first_us=""; before_us=""; previous_us="$window_us"
for _ in $(seq 2000); do
  poll_us="$(now_us)"
  if "$import" -window "$window" -gravity SouthWest -crop 420x150+0+0 +repage -depth 8 ppm:- 2>/dev/null |
     cmp -s - "$work/title-bottom.ppm"; then
    first_us="$(now_us)"; before_us="$previous_us"; break
  fi
  previous_us="$poll_us"
done
[ -n "$first_us" ] || fail "the title picture never showed"

# The play screen shows the play area's dark grey frame at (14, 100) and the panel's at (287, 80)
# (client coordinates, origin lower left).
on_play_screen() {
  local pels
  pels="$("$import" -window "$window" -gravity SouthWest -crop 420x416+0+0 +repage \
            -format '%[pixel:p{14,315}] %[pixel:p{287,335}]' info: 2>/dev/null)"
  [ "$pels" = "srgb(128,128,128) srgb(128,128,128)" ]
}
levels_started=0
# Enter until the play screen shows (ending to title to intro to play, or intro to play), then launch.
enter_level() {
  for _ in $(seq 10); do
    on_play_screen && break
    xdotool key Return
    sleep 0.3
  done
  on_play_screen || fail "no way back into a level"
  xdotool key space
  levels_started=$((levels_started + 1))
}

xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key Return
sleep 0.3
enter_level

cpu_ticks() { local stat; stat="$(cat "/proc/$program_pid/stat")"; stat="${stat##*) }"; set -- $stat; echo $((${12} + ${13})); }
ticks_per_second="$(getconf CLK_TCK)"
play_start_us="$(now_us)"; play_start_ticks="$(cpu_ticks)"
RANDOM=1
while [ $(($(now_us) - play_start_us)) -lt $((play_seconds * 1000000)) ]; do
  if ! on_play_screen; then enter_level; continue; fi
  case $((RANDOM % 3)) in
    0) key=Left ;; 1) key=Right ;; *) key="" ;;
  esac
  if [ -n "$key" ]; then
    xdotool keydown "$key"
    sleep "0.$((2 + RANDOM % 6))"
    xdotool keyup "$key"
  fi
  sleep "0.$((3 + RANDOM % 7))"
done
end_us="$(now_us)"; end_ticks="$(cpu_ticks)"
hwm_kb="$(awk '$1 == "VmHWM:" {print $2}' "/proc/$program_pid/status")"

kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=""

loop_us="$(awk '/ message loop in/ {print $1; exit}' "$work/trace.log")"
wall_s="$(awk -v a="$start_us" -v b="$end_us" 'BEGIN {printf "%.1f", (b - a) / 1e6}')"
awk -v t="$end_ticks" -v hz="$ticks_per_second" -v a="$start_us" -v b="$end_us" \
    -v pt="$play_start_ticks" -v pa="$play_start_us" 'BEGIN {
  printf "cpu: %.2f %% of one core over %.1f s since start (utime+stime %.2f s); during the %.1f s of play: %.2f %%\n",
         100 * t / hz / ((b - a) / 1e6), (b - a) / 1e6, t / hz, (b - pa) / 1e6, 100 * (t - pt) / hz / ((b - pa) / 1e6)
}'
awk -v k="$hwm_kb" 'BEGIN {printf "peak RSS (VmHWM): %.1f MB (%d kB)\n", k / 1024, k}'
echo "first frame: $(ms_since_start "$first_us") ms (title picture captured; the capture before, started at $(ms_since_start "$before_us") ms, did not show it); window found at $(ms_since_start "$window_us") ms"
[ -n "$loop_us" ] && echo "trace ' message loop in': $(ms_since_start "$loop_us") ms"
echo "levels started: $levels_started; wall time $wall_s s"
