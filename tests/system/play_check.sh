#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plays the real program on a virtual X display as a person would: Enter on the title, Enter on
# the level intro, space to launch, the ball seen moving, Esc to give up, Sound Off from the
# menu with the keyboard, then the window closed as a window manager closes it. Checks the play
# screen's frames and panel text, that the ending screen replaced it, that the profile holds the
# sound switch as 0, and the exit code 0.
# Usage: play_check.sh PROGRAM CLOSE-HELPER DATA-FOLDER
# DATA-FOLDER holds the default installation (initial.txt and the pictures).
set -uo pipefail
program="$1"; closer="$2"; data="$3"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb
# A fresh installation and a profile folder of its own; the stored switch starts as 1 so that
# only the menu command can turn it into 0.
start_installed "$program" "$data" $'[torvan]\nsound=1\n'
wait_for_client title

# Keys go in as from a keyboard (XTEST) to the focused window; there is no window manager to
# give it the focus.
xdotool windowfocus --sync "$window" || fail "could not focus the window"

launch_from_title
wait_for_change launched play 20 "the ball in play"
play_pels "$work/play-client.png" "$work/play.pels"
check_play_frames "$work/play.pels"

# Each of the panel's four text lines (30 pels high, from the top) holds white ink.
for line in 0 1 2 3; do
  bottom=$((16 + (3 - line) * 30))
  ink="$(awk -v b="$bottom" '$1 >= 288 && $1 < 404 && $2 >= b && $2 < b + 30 &&
           $3 == 255 && $4 == 255 && $5 == 255 {n++} END {print n + 0}' "$work/play.pels")"
  [ "$ink" -ge 20 ] || fail "panel line $line holds $ink white pels, no text"
done
echo "status panel holds text"

# Giving up shows the ending screen with the stored high score.
key_in_play Escape wait_for_change play ending 100000 "Esc during play"
# Its texts may come a paint after its picture. Given up, the high score's line is black, then
# white 16 pels right and up: the white copy's rows, 180 to 195 from the client's top (its
# baseline lies 224 pels above the bottom), with a margin, white ink alone.
ending_text=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  "$convert" "$work/ending-client.png" -crop 420x24+0+176 +repage -resize 300% -colorspace Gray \
    -threshold 60% -negate -bordercolor white -border 20 "$work/ending-ocr.png"
  ending_text="$(tesseract "$work/ending-ocr.png" - --psm 7 2>/dev/null)"
  grep -q "High Score" <<<"$ending_text" && break
  sleep 0.2
  shot ending && client ending
done
grep -q "High Score" <<<"$ending_text" || fail "the ending screen shows no high score: $ending_text"
echo "ending screen: $(grep "High Score" <<<"$ending_text" | head -n 1)"

# Sound Off by the keyboard: Alt+S opens the Sound menu (a popup window of its own), f picks O~ff.
xdotool key alt+s
popup=""
deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  popup="$(xdotool search --onlyvisible --classname '^torvan$' 2>/dev/null | grep -vx "$window" | head -n 1)"
  [ -n "$popup" ] && break
  sleep 0.1
done
[ -n "$popup" ] || fail "Alt+S opened no menu"
xdotool key f
# The value of "sound" in the [torvan] section, blanks and quotes aside.
stored_sound() {
  awk '/^[ \t]*\[/ {section = $0; gsub(/[][ \t]/, "", section); next}
       section == "torvan" && /^[ \t]*sound[ \t]*=/ {
         value = $0; sub(/^[^=]*=[ \t]*/, "", value); gsub(/["\r \t]/, "", value); print value }' \
      "$profile" 2>/dev/null | tail -n 1
}
deadline=$((SECONDS + patience))
while [ "$(stored_sound)" != 0 ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
[ "$(stored_sound)" = 0 ] || fail "the profile holds sound = '$(stored_sound)' after Sound Off: $(cat "$profile")"
echo "profile: sound = 0"

# Closed as a window manager closes it.
close_program "$window"
[ "$status" = 0 ] || fail "exit code $status"
echo "closed with exit code 0"
