#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hall of fame on the real program on a virtual X display: a game given up enters it, H on
# the title shows it over the picture, Enter opens the game's replay in a second window of the
# same program, Esc closes that one and the first stays on the hall; Esc there leaves the title
# as it was. torvan --scores then lists the game. Enter twice on the hall leaves one replay window,
# and closing the game's window closes it too: no replay process stays.
# Usage: hall_check.sh PROGRAM CLOSE-HELPER DATA-FOLDER
set -uo pipefail
program="$1"; closer="$2"; data="$3"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb
start_installed "$program" "$data"

# The whole window, menu bar and all: the overlay shows only in what X shows.
shot() { "$import" -window "$window" "$work/$1.png" 2>/dev/null; }
differing() { "$compare" -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{printf "%d", $1}'; }
# Polls until the window differs from an earlier shot in more (or, with "same", fewer) than LEAST pels.
wait_for() {
  local before="$1" name="$2" how="$3" least="$4" what="$5" deadline=$((SECONDS + patience))
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.25
    shot "$name" || continue
    changed="$(differing "$before" "$name")"
    if [ "$how" = more ]; then [ "$changed" -gt "$least" ] 2>/dev/null && break
    else [ "$changed" -le "$least" ] 2>/dev/null && break; fi
  done
  if [ "$how" = more ]; then [ "$changed" -gt "$least" ] 2>/dev/null || fail "$what: ${changed:-?} pels changed"
  else [ "$changed" -le "$least" ] 2>/dev/null || fail "$what: ${changed:-?} pels still differ"; fi
  echo "$what: $changed pels differ"
}
wait_for_client title
xdotool windowfocus --sync "$window" || fail "could not focus the window"

# A game: Enter, Enter, launch, give up, back to the title.
xdotool key Return; wait_for title intro more 100000 "Enter on the title"
xdotool key Return; wait_for intro start more 100000 "Enter on the level intro"
xdotool key space; wait_for start launched more 20 "space on the level start"
key_in_play Escape wait_for start ending more 100000 "Esc during play"
xdotool key Return; wait_for title back same 0 "Enter on the ending"
table="$work/data/torvan/hall/hall.txt"
[ "$(grep -vc '^#' "$table")" = 1 ] || fail "the hall holds no game: $(cat "$table" 2>&1)"

# H shows the hall over the title; the picture below stays.
xdotool key h
wait_for back hall more 20000 "h on the title"
xdotool key Return
replay=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  replay="$(xdotool search --name "${window_pattern%\$} .*REPLAY of " 2>/dev/null | head -n 1)"
  [ -n "$replay" ] && break
  sleep 0.25
done
[ -n "$replay" ] || fail "Enter on the hall opened no replay window"
recording="$work/data/torvan/hall/$(grep -v '^#' "$table" | cut -f 4)"
xdotool getwindowname "$replay" | grep -qF "REPLAY of $recording" ||
  fail "the replay window plays $(xdotool getwindowname "$replay"), not $recording"
echo "the replay window opened: $(xdotool getwindowname "$replay")"
xdotool windowfocus --sync "$replay" || fail "could not focus the replay window"
xdotool key Escape
deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  xdotool search --name 'REPLAY of ' >/dev/null 2>&1 || break
  sleep 0.25
done
xdotool search --name 'REPLAY of ' >/dev/null 2>&1 && fail "Esc left the replay window open"
kill -0 "$program_pid" 2>/dev/null || fail "the game ended with its replay"
wait_for hall hall-again same 0 "the game's window after the replay"
echo "Esc closed the replay; the game's window is on the hall"

xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key Escape
wait_for title title-again same 0 "Esc on the hall"

scores="$("$program" --scores)" || fail "--scores failed"
[ "$(wc -l <<<"$scores")" = 2 ] || fail "--scores printed: $scores"
grep -Eq '^   1 +[0-9]+      0  ' <<<"$scores" || fail "--scores printed: $scores"
echo "--scores: $(tail -n 1 <<<"$scores")"

# One replay window at a time, and it goes with the game's window.
replay_windows() { xdotool search --name 'REPLAY of ' 2>/dev/null; }
xdotool key h
wait_for title-again hall-twice more 20000 "h on the title again"
xdotool key Return
deadline=$((SECONDS + patience))
until [ -n "$(replay_windows)" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.25; done
first_replay="$(replay_windows | head -n 1)"
[ -n "$first_replay" ] || fail "Enter on the hall opened no replay window"
first_pid="$(xdotool getwindowpid "$first_replay")" || fail "the replay window names no process"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key Return
# The first replay goes and one other comes in its place.
deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  replays="$(replay_windows)"
  [ "$(wc -w <<<"$replays")" = 1 ] && [ "$replays" != "$first_replay" ] && ! kill -0 "$first_pid" 2>/dev/null && break
  sleep 0.25
done
[ "$(wc -w <<<"$replays")" = 1 ] || fail "Enter twice on the hall left $(wc -w <<<"$replays") replay windows"
kill -0 "$first_pid" 2>/dev/null && fail "the first replay (pid $first_pid) stayed after the second Enter"
second_pid="$(xdotool getwindowpid "$replays")" || fail "the replay window names no process"
echo "Enter twice: one replay window, the first replay (pid $first_pid) ended"

close_program "$window"
deadline=$((SECONDS + patience))
while kill -0 "$second_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$second_pid" 2>/dev/null && fail "the replay (pid $second_pid) stayed after the game's window closed"
[ -z "$(replay_windows)" ] || fail "a replay window stayed after the game's window closed"
echo "closing the game's window closed its replay"

# The game killed: its replay goes too.
"$program" >>"$work/program.log" 2>&1 &
program_pid=$!
find_window
wait_for_client title-killed
xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key h
wait_for title-killed hall-killed more 20000 "h on the title of the game to kill"
xdotool key Return
deadline=$((SECONDS + patience))
until [ -n "$(replay_windows)" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.25; done
[ -n "$(replay_windows)" ] || fail "Enter on the hall opened no replay window"
orphan_pid="$(xdotool getwindowpid "$(replay_windows | head -n 1)")" || fail "the replay window names no process"
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null
program_pid=""
deadline=$((SECONDS + patience))
while kill -0 "$orphan_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$orphan_pid" 2>/dev/null && fail "the replay (pid $orphan_pid) stayed after its game was killed"
echo "killing the game ended its replay"
[ "$status" = 0 ] || fail "exit code $status"
echo ok
