#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plays the real program on a virtual X display as a person would: Enter on the title, Enter on
# the level intro, space to launch, a few seconds of play, Esc to give up, Sound Off from the
# menu with the keyboard, then the window closed as a window manager closes it. Checks the play
# screen's frames and panel text, that the ending screen replaced it, that the profile holds the
# sound switch as 0, and the exit code 0.
# Usage: play_check.sh PROGRAM CLOSE-HELPER DATA-FOLDER
# DATA-FOLDER holds the default installation (initial.txt and the pictures).
set -uo pipefail
program="$1"; closer="$2"; data="$3"
convert=/usr/bin/convert; compare=/usr/bin/compare; import=/usr/bin/import
source "$(dirname "$0")/xvfb.sh"
source "$(dirname "$0")/play_screen.sh"
fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
  exit 1
}

start_xvfb
unset TORVAN_TRACE

# A fresh installation and a profile folder of its own; the stored switch starts as 1 so that
# only the menu command can turn it into 0.
mkdir -p "$work/game" "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$data/initial.txt" "$data"/*.bmp "$work/game/" || fail "no default installation in $data"
read -r profile_name _ <"$work/game/initial.txt"
[ -n "$profile_name" ] || fail "initial.txt names no profile"
profile="$work/config/torvan/$profile_name"
mkdir -p "$(dirname "$profile")"
printf '[torvan]\nsound=1\n' >"$profile"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"

cd "$work/game"
"$program" >"$work/program.log" 2>&1 &
program_pid=$!

window="$(timeout 20 xdotool search --sync --name '^TORVAN version 1\.11$' | head -n 1)"
[ -n "$window" ] || fail "no window named 'TORVAN version 1.11' appeared"

shot() { "$import" -window "$window" "$work/$1.png" 2>/dev/null; }
# The client area of a screenshot, 420 x 416 under the menu bar.
client() { "$convert" "$work/$1.png" -crop "420x416+0+$bar_height" +repage "$work/$1-client.png"; }
# How many pels two client areas differ in.
differing() {
  "$compare" -metric AE "$work/$1-client.png" "$work/$2-client.png" null: 2>&1 | awk '{printf "%d", $1}'
}

# Once painted: the menu bar's height is read down the rightmost column but one, past the texts:
# its colour, then its one-row border line; the client area is what lies below.
bar_height=""
for _ in $(seq 80); do
  sleep 0.25
  geometry="$(xwininfo -id "$window")"
  width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
  height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
  [ "$width" = 420 ] || continue
  shot title || continue
  column="$("$convert" "$work/title.png" -crop "1x${height}+$((width - 2))+0" +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}')"
  bar_colour="$(head -n 1 <<<"$column")"
  found="$(awk -v c="$bar_colour" '
    end_row == "" && $0 != c {end_row = NR - 1; line = $0; next}
    end_row != "" {print ($0 != line ? end_row + 1 : end_row); exit}' <<<"$column")"
  [ -n "$found" ] && [ $((height - found)) = 416 ] && { bar_height="$found"; break; }
done
[ -n "$bar_height" ] || fail "the client area never became 420 x 416 (window ${width:-?} x ${height:-?})"
client title

# Keys go in as from a keyboard (XTEST) to the focused window; there is no window manager to
# give it the focus.
xdotool windowfocus --sync "$window" || fail "could not focus the window"

# Polls until the client area differs from an earlier screen's in more than LEAST pels.
wait_for_change() {
  local before="$1" name="$2" least="$3" what="$4"
  for _ in $(seq 80); do
    sleep 0.25
    shot "$name" || continue
    client "$name"
    changed="$(differing "$before" "$name")"
    [ "$changed" -gt "$least" ] 2>/dev/null && { echo "$what: $changed pels changed"; return 0; }
  done
  fail "$what: the screen did not change enough (${changed:-?} pels)"
}

xdotool key Return
wait_for_change title intro 100000 "Enter on the title"
xdotool key Return
wait_for_change intro start 100000 "Enter on the level intro"
xdotool key space
# A parked ball is not drawn: the launched one appears.
wait_for_change start launched 20 "space on the level start"
sleep 3
shot play || fail "no screenshot of the play screen"
client play
echo "play screen reached and running"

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
xdotool key Escape
wait_for_change play ending 100000 "Esc during play"
"$convert" "$work/ending-client.png" -resize 300% -colorspace Gray -negate "$work/ending-ocr.png"
ending_text="$(tesseract "$work/ending-ocr.png" - 2>/dev/null)"
grep -q "High Score" <<<"$ending_text" || fail "the ending screen shows no high score: $ending_text"
echo "ending screen: $(grep "High Score" <<<"$ending_text" | head -n 1)"

# Sound Off by the keyboard: Alt+S opens the Sound menu (a popup window of its own), f picks O~ff.
xdotool key alt+s
popup=""
for _ in $(seq 80); do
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
for _ in $(seq 80); do
  [ "$(stored_sound)" = 0 ] && break
  sleep 0.1
done
[ "$(stored_sound)" = 0 ] || fail "the profile holds sound = '$(stored_sound)' after Sound Off: $(cat "$profile")"
echo "profile: sound = 0"

# Closed as a window manager closes it.
close_program "$window" 20
[ "$status" = 0 ] || fail "exit code $status"
echo "closed with exit code 0"
