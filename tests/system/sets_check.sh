#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The picture sets played from the build tree on a virtual X display: `torvan --set NAME`, started
# from an unrelated folder, stays there and shows that set's title picture; a recording named by
# a relative path is found from where the program was started: refused by that name when it is
# none, played to its end when it is a game recorded with the set.
# Usage: sets_check.sh PROGRAM DATA-DIR
set -uo pipefail
program="$(readlink -f "$1")"; data="$(readlink -f "$2")"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb
for set in night paper; do
  title_screen_check "$program" "$data/sets/$set/title.bmp" "$data/sets/$set" --set "$set"
done
title_screen_check "$program" "$data/sets/paper/title.bmp" "$data/sets/paper" --set=paper

# The set's folder is only where the pictures are read: a recording named by a relative path is
# the one of the folder the program was started in. A file that is no recording is refused by that
# name; a game recorded with the set plays there to its end.
mkdir -p "$work/elsewhere/rel" "$work/data"
printf 'not a recording' >"$work/elsewhere/game.tvr"
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" --set night --verify game.tvr) \
  >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] || fail "--set night --verify game.tvr: exit $status, not 2: $(cat "$work/err")"
grep -qF "game.tvr is not a TORVAN recording" "$work/err" || fail "--verify did not read game.tvr: $(cat "$work/err")"

# run_game ARGUMENTS...: the program with the set, from $work/elsewhere, its window found.
run_game() {
  (cd "$work/elsewhere" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
     exec "$program" "$@") >"$work/program.log" 2>&1 &
  program_pid=$!
  find_window
}
# A short game: launched, given up, its recording kept as last.tvr.
window_title_of "$program"
run_game --set night
wait_for_client title
xdotool windowfocus --sync "$window" || fail "could not focus the window"
launch_from_title
xdotool key Escape
wait_for_change launched ending 100000 "Esc during play"
xdotool key ctrl+q
wait_for_exit "Ctrl+Q"
cp "$work/data/torvan/replays/last.tvr" "$work/elsewhere/rel/path.tvr" || fail "the game kept no recording"
rm "$work/data/torvan/replays/last.tvr"

# The replay's window is named after the recording.
window_title_of "$program"
window_title="$window_title — REPLAY of rel/path.tvr"
window_pattern="^$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$window_title") "
run_game --set night --replay rel/path.tvr
finished=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  name="$(xdotool getwindowname "$window" 2>/dev/null)"
  case "$name" in *" (finished: Esc closes)") finished=1; break ;; esac
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$finished" ] || fail "--set night --replay rel/path.tvr did not play to its end: '${name:-}'"
echo "the replay window: $name"
xdotool windowfocus --sync "$window" || fail "could not focus the replay window"
xdotool key Escape
wait_for_exit "Esc on the finished replay"
[ "$status" = 0 ] || fail "the replay ended with $status"
[ -e "$work/data/torvan/replays/last.tvr" ] && fail "watching the replay recorded a game"
echo "--set plays each set's pictures from its folder; a relative recording is read from where the program started"
