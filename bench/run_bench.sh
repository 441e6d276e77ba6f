#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run benchmark of the real program against the floor (bench/floor: a bare Qt window of the same
# size with a menu bar and a 40 ms timer redrawing a 32 x 32 square), both on one virtual X
# display, in interleaved rounds: game, floor, game, floor, ... Each run measures
#   - CPU in play: the process's CPU time over the play, as % of one core, from the per-thread
#     run times in /proc/PID/task/*/schedstat (nanoseconds), and from utime + stime in
#     /proc/PID/stat (clock ticks of 10 ms: coarse at under 1 % of a core);
#   - the X server's CPU over the same play, the same two ways (Xvfb's pid);
#   - the peak resident memory, VmHWM from /proc/PID/status, at the end of the play;
#   - the time from the start to the first painted pel: the program's trace line "first paint at
#     N us" (TORVAN_TRACE=1; the wall clock after its first paint of what it drew), and as a
#     check the end of the first capture (xdotool, import) whose bottom 150 client rows show the
#     expected pels: the title picture's for the game, the floor's flat blue for the floor.
# Play: for the game Enter, Enter, space, then now and then a steering key held for a moment
# (xdotool keydown/keyup); whenever the play screen is gone (ball lost, level cleared) Enter leads
# back into a level and space launches again. The profile starts with sound off (--sound: on, the
# beeps going to a private PulseAudio server's null sink, and the program's trace lines about its
# sound shown after each run) and a high score out of reach, so no name entry stops the play. The floor gets the same keys and the same
# captures, so both pay the same for being watched.
# Prints each round, then for every figure the median over the rounds for both, and the median of
# the per-round ratios game / floor (the figure that counts on a noisy machine). Then, unless
# --no-instructions, the instructions per steady tick at zoom 1, 2, 3 and in full screen from
# bench/tick_instructions.sh (callgrind: counts that do not depend on the machine's load), and the
# table of the figures with their aims: a figure that misses its aim is marked MISSED there, and
# the script then exits with status 3 (after the whole table), unless --report-only.
# Builds nothing. Usage:
#   bench/run_bench.sh [--rounds N] [--seconds S] [--floor FLOOR] [--no-instructions] [--report-only] [--sound] PROGRAM [DATA-FOLDER] [SECONDS]
#   PROGRAM      the built program, e.g. build/normal/torvan
#   DATA-FOLDER  the default installation (initial.txt and the pictures); default: share/torvan
#                beside PROGRAM
#   --seconds S  (or SECONDS) length of the play of each run, default 30
#   --rounds N   rounds of one game run and one floor run, default 5
#   --floor F    the floor program, default bench/torvan_floor beside PROGRAM
#   --report-only  exit 0 whatever the figures (a missed aim is still marked)
# Needs Xvfb, xdotool and ImageMagick (/usr/bin/convert, /usr/bin/import).
set -uo pipefail
rounds=5; play_seconds=30; floor=""; instructions=yes; report_only=""; positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-instructions) instructions=no; shift ;;
    --report-only) report_only=yes; shift ;;
    --sound) bench_sound=1; shift ;;
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) play_seconds="$2"; shift 2 ;;
    --floor) floor="$2"; shift 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
set -- "${positional[@]}"
bench_dir="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "run_bench: $*" >&2; exit 1; }
[ $# -ge 1 ] || fail "usage: run_bench.sh [--rounds N] [--seconds S] [--floor FLOOR] PROGRAM [DATA-FOLDER] [SECONDS]"
program="$(realpath "$1")"
data="$(realpath "${2:-$(dirname "$program")/share/torvan}")"
[ $# -ge 3 ] && play_seconds="$3"
floor="$(realpath "${floor:-$(dirname "$program")/bench/torvan_floor}")"
convert=/usr/bin/convert; import=/usr/bin/import
# shellcheck source=../tests/system/screen.sh
source "$(dirname "$0")/../tests/system/screen.sh"
# shellcheck source=game_run.sh
source "$(dirname "$0")/game_run.sh"
# shellcheck source=needs.sh
source "$(dirname "$0")/needs.sh"
needs Xvfb xdotool "$convert" "$import"
[ -x "$program" ] || fail "not a program: $1"
[ -x "$floor" ] || fail "not a program: $floor (build the benchmarks)"
[ -f "$data/initial.txt" ] || fail "no initial.txt in $data"

start_xvfb
window_title_of "$program"
if [ "${bench_sound:-0}" = 1 ]; then
  source "$(dirname "$0")/pulse_server.sh"
  needs pulseaudio pactl
  more_cleanup() { stop_pulse_server; }
  start_pulse_server "$work/pulse-runtime"
fi

prepare_game_folder
# The title screen's bottom 150 rows are the title picture's, untouched by its text; the floor's
# are its flat background.
"$convert" "$work/game/$title_picture" -gravity SouthWest -crop 420x150+0+0 +repage -depth 8 ppm:"$work/game-bottom.ppm" ||
  fail "cannot read the title picture"
"$convert" -size 420x150 'xc:rgb(0,0,128)' -depth 8 ppm:"$work/floor-bottom.ppm" || fail "cannot make the floor's picture"

now_us() { local t="$EPOCHREALTIME"; echo "${t/./}"; }
# CPU of a process so far: "NANOSECONDS TICKS", the run times of its threads and utime + stime.
cpu_of() {
  local pid="$1" ns=0 f stat
  for f in /proc/"$pid"/task/*/schedstat; do
    read -r run _ <"$f" 2>/dev/null && ns=$((ns + run))
  done
  stat="$(cat "/proc/$pid/stat")"; stat="${stat##*) }"; set -- $stat
  echo "$ns $((${12} + ${13}))"
}
ticks_per_second="$(getconf CLK_TCK)"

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

# One run of KIND (game or floor); appends "KIND cpu_ns% cpu_ticks% x_ns% x_ticks% hwm_kB paint_ms capture_ms"
# to $work/results.
run_one() {
  local kind="$1" title command start_us
  write_bench_profile
  if [ "$kind" = game ]; then title="$window_pattern"; command="$program"; else title='^TORVAN floor$'; command="$floor"; fi
  cd "$work/game" || fail "no folder $work/game"
  start_us="$(now_us)"
  TORVAN_TRACE=1 "$command" 2>"$work/trace.log" >"$work/program.log" &
  program_pid=$!

  window=""
  for _ in $(seq 20000); do
    window="$(xdotool search --name "$title" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "$kind ended: $(cat "$work/program.log" "$work/trace.log")"
  done
  [ -n "$window" ] || fail "no $kind window appeared"
  local first_us=""
  for _ in $(seq 2000); do
    if "$import" -window "$window" -gravity SouthWest -crop 420x150+0+0 +repage -depth 8 ppm:- 2>/dev/null |
       cmp -s - "$work/$kind-bottom.ppm"; then
      first_us="$(now_us)"; break
    fi
  done
  [ -n "$first_us" ] || fail "the $kind's first picture never showed"

  levels_started=0
  xdotool windowfocus --sync "$window" || fail "could not focus the $kind window"
  xdotool key Return
  sleep 0.3
  if [ "$kind" = game ]; then enter_level; else on_play_screen; xdotool key space; fi

  local play_us cpu0 x0 end_us cpu1 x1 hwm_kb paint_us
  play_us="$(now_us)"; cpu0="$(cpu_of "$program_pid")"; x0="$(cpu_of "$xvfb_pid")"
  RANDOM=1
  while [ $(($(now_us) - play_us)) -lt $((play_seconds * 1000000)) ]; do
    if ! on_play_screen && [ "$kind" = game ]; then enter_level; continue; fi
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
  end_us="$(now_us)"; cpu1="$(cpu_of "$program_pid")"; x1="$(cpu_of "$xvfb_pid")"
  hwm_kb="$(awk '$1 == "VmHWM:" {print $2}' "/proc/$program_pid/status")"
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  program_pid=""

  [ "${bench_sound:-0}" = 1 ] && [ "$kind" = game ] && sed -n 's/^DosBeep: /  (sound) /p' "$work/trace.log"
  paint_us="$(awk '/^first paint at / {print $4; exit}' "$work/trace.log")"
  [ -n "$paint_us" ] || fail "no first paint traced by the $kind"
  awk -v kind="$kind" -v c0="$cpu0" -v c1="$cpu1" -v x0="$x0" -v x1="$x1" -v hz="$ticks_per_second" \
      -v a="$play_us" -v b="$end_us" -v k="$hwm_kb" -v s="$start_us" -v p="$paint_us" -v f="$first_us" \
      -v levels="$levels_started" 'BEGIN {
    split(c0, c0s, " "); split(c1, c1s, " "); split(x0, x0s, " "); split(x1, x1s, " ")
    wall = (b - a) / 1e6
    printf "%s %.3f %.3f %.3f %.3f %d %.1f %.1f\n", kind,
           100 * (c1s[1] - c0s[1]) / 1e9 / wall, 100 * (c1s[2] - c0s[2]) / hz / wall,
           100 * (x1s[1] - x0s[1]) / 1e9 / wall, 100 * (x1s[2] - x0s[2]) / hz / wall,
           k, (p - s) / 1000, (f - s) / 1000 >> "'"$work/results"'"
    printf "  %-5s cpu %.3f %% (ticks %.2f %%), X server %.3f %% (ticks %.2f %%), peak RSS %.1f MB, first paint %.1f ms (capture %.1f ms), %.1f s of play%s\n",
           kind, 100 * (c1s[1] - c0s[1]) / 1e9 / wall, 100 * (c1s[2] - c0s[2]) / hz / wall,
           100 * (x1s[1] - x0s[1]) / 1e9 / wall, 100 * (x1s[2] - x0s[2]) / hz / wall,
           k / 1024, (p - s) / 1000, (f - s) / 1000, wall, kind == "game" ? ", levels started " levels : ""
  }'
}

: >"$work/results"
for round in $(seq "$rounds"); do
  echo "round $round of $rounds ($play_seconds s of play each)"
  run_one game
  run_one floor
done

awk '
function median(values, n,    i, j, t) {
  for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j - 1] > values[j]; j--) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
  return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
BEGIN {
  name[2] = "CPU in play, % of a core"; name[3] = "  the same from clock ticks"
  name[4] = "X server CPU in play, %"; name[5] = "  the same from clock ticks"
  name[6] = "peak RSS, MB"; name[7] = "first paint, ms"; name[8] = "first capture, ms"
}
{
  r = $1 == "game" ? ++games : ++floors
  for (i = 2; i <= 8; i++) value[$1, i, r] = i == 6 ? $i / 1024 : $i
}
END {
  n = games < floors ? games : floors
  printf "\n%-30s %10s %10s %10s %10s %13s\n", "median over " n " rounds", "game", "floor", "game-floor", "game/floor", "median ratio"
  for (i = 2; i <= 8; i++) {
    for (r = 1; r <= n; r++) { g[r] = value["game", i, r]; f[r] = value["floor", i, r]; q[r] = f[r] > 0 ? g[r] / f[r] : 0 }
    mg = median(g, n); mf = median(f, n); mq = median(q, n)
    printf "%-30s %10.3f %10.3f %10.3f %10.2f %13.2f\n", name[i], mg, mf, mg - mf, (mf > 0 ? mg / mf : 0), mq
  }
  # The figures of the table below: CPU as the median of the paired ratios and their range.
  for (r = 1; r <= n; r++) q[r] = value["floor", 2, r] > 0 ? value["game", 2, r] / value["floor", 2, r] : 0
  low = q[1]; high = q[1]
  for (r = 2; r <= n; r++) { if (q[r] < low) low = q[r]; if (q[r] > high) high = q[r] }
  cpu = median(q, n)
  for (r = 1; r <= n; r++) { g[r] = value["game", 6, r]; f[r] = value["floor", 6, r] }
  rss_g = median(g, n); rss_f = median(f, n)
  for (r = 1; r <= n; r++) { g[r] = value["game", 7, r]; f[r] = value["floor", 7, r] }
  paint_g = median(g, n); paint_f = median(f, n)
  printf "cpu %d %.2f %.2f %.2f\nrss %.1f %.1f\npaint %.0f %.0f\n", n, cpu, low, high, rss_g, rss_f, paint_g, paint_f > "'"$work/summary"'"
}' "$work/results"

# Instructions per steady tick, each zoom on a display of its own.
: >"$work/ticks"
if [ "$instructions" = yes ]; then
  for view in "--zoom 1" "--zoom 2" "--zoom 3" "--full-screen"; do
    echo
    echo "tick_instructions.sh $view"
    # shellcheck disable=SC2086
    "$bench_dir/tick_instructions.sh" $view "$program" "$data" | tee -a "$work/ticks.log" |
      grep -E '^(zoom|full screen)|^\(|^tick_instructions' || true
  done
  grep -E '^(zoom [0-9]+|full screen): ' "$work/ticks.log" >"$work/ticks" 2>/dev/null || true
fi

echo
missed="$(awk -v summary="$work/summary" -v table="$work/table" '
BEGIN {
  while ((getline line < summary) > 0) { split(line, w, " "); v[w[1], 1] = w[2]; v[w[1], 2] = w[3]; v[w[1], 3] = w[4]; v[w[1], 4] = w[5] }
  printf "| figure | TORVAN | floor | ratio | aim | met |\n|---|---|---|---|---|---|\n" > table
}
function met(ok) { if (!ok) missed++; return ok ? "yes" : "**MISSED**" }
# "zoom 2: game 73475, floor 35114 instructions per tick, game/floor 2.09"
{
  split($0, parts, ": "); label = parts[1]
  match($0, /game [0-9]+/); game = substr($0, RSTART + 5, RLENGTH - 5)
  match($0, /floor [0-9]+/); bare = substr($0, RSTART + 6, RLENGTH - 6)
  printf "| instructions per steady tick, %s | %.1fk | %.1fk | %.2f | <= 1.3 x floor | %s |\n", label, game / 1000,
         bare / 1000, game / bare, met(game <= 1.3 * bare) > table
}
END {
  printf "| CPU in play, median of %d paired ratios | | | %.2f (%.2f-%.2f) | <= 1.05 | %s |\n", v["cpu", 1], v["cpu", 2],
         v["cpu", 3], v["cpu", 4], met(v["cpu", 2] <= 1.05) > table
  printf "| peak resident memory | %.1f MB | %.1f MB | %+.1f MB | <= floor + 5 MB | %s |\n", v["rss", 1], v["rss", 2],
         v["rss", 1] - v["rss", 2], met(v["rss", 1] - v["rss", 2] <= 5) > table
  printf "| first painted pel after exec | %.0f ms | %.0f ms | %+.0f ms | <= floor + 8 ms | %s |\n", v["paint", 1],
         v["paint", 2], v["paint", 1] - v["paint", 2], met(v["paint", 1] - v["paint", 2] <= 8) > table
  print missed + 0
}' "$work/ticks")"
cat "$work/table"
if [ "$missed" -gt 0 ]; then
  echo
  echo "run_bench: $missed of the figures missed their aims (marked MISSED)"
  [ -n "$report_only" ] || exit 3
fi
