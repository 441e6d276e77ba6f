#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Pause and zoom in the real program on a virtual X display with room for a 2x window, with the
# default profile: P pauses (the screen stands still, a notice over the field) and resumes; the
# File menu held open, the About box and the help window each take the focus while the ball goes
# on, and play goes on after they close; the focus going elsewhere (the root window, another
# program's window) pauses and a click does not resume; Ctrl+= doubles the client area and shows
# the 1x picture with every pel a 2 x 2 block, Ctrl+0 goes back; then the window is closed.
# Usage: pause_zoom_check.sh PROGRAM CLOSE-HELPER DATA-FOLDER
set -uo pipefail
program="$1"; closer="$2"; data="$3"
convert=/usr/bin/convert; compare=/usr/bin/compare; import=/usr/bin/import
source "$(dirname "$0")/xvfb.sh"
fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
  exit 1
}

start_xvfb 1280x1024
unset TORVAN_TRACE
mkdir -p "$work/game" "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$data/initial.txt" "$data"/*.bmp "$data/TORVAN.HLP" "$work/game/" || fail "no default installation in $data"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"

cd "$work/game"
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
window="$(timeout 20 xdotool search --sync --name '^TORVAN version 1\.11$' | head -n 1)"
[ -n "$window" ] || fail "no window named 'TORVAN version 1.11' appeared"

shot() { "$import" -window "$window" "$work/$1.png" 2>/dev/null; }
# The client area of a screenshot at a zoom (default 1), under the menu bar.
client() {
  local zoom="${2:-1}"
  "$convert" "$work/$1.png" -crop "$((420 * zoom))x$((416 * zoom))+0+$bar_height" +repage "$work/$1-client.png"
}
differing() {
  "$compare" -metric AE "$work/$1-client.png" "$work/$2-client.png" null: 2>&1 | awk '{printf "%d", $1}'
}
size() { xwininfo -id "$window" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w "x" h}'; }
focused() { xdotool getwindowfocus getwindowname 2>/dev/null; }
# Whether a popup of the program (a menu: a top-level window with no title of its own) is mapped.
menu_shown() {
  local id
  for id in $(xwininfo -root -children | awk '/"torvan": \("torvan"/ {print $1}'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
# Pels of the client that changed between two shots a second apart.
moved() {
  shot "$1-a" && client "$1-a" || fail "no screenshot"
  sleep 1
  shot "$1-b" && client "$1-b" || fail "no screenshot"
  differing "$1-a" "$1-b"
}
# A fresh game at its first level with the ball launched, so that a lost ball never ends the game
# during a check.
play() {
  xdotool windowfocus --sync "$window" || fail "could not focus the window"
  xdotool key Home; sleep 0.4
  xdotool key Return; sleep 0.6
  xdotool key space; sleep 0.4
}

# The menu bar's height: the window's height once painted, less the client's 416.
bar_height=""
for _ in $(seq 80); do
  sleep 0.25
  geometry="$(size)"
  [ "${geometry%x*}" = 420 ] && [ "${geometry#*x}" -gt 416 ] && { bar_height=$((${geometry#*x} - 416)); break; }
done
[ -n "$bar_height" ] || fail "the client area never became 420 wide (window ${geometry:-?})"

xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key Return; sleep 0.5
xdotool key Return; sleep 0.5
xdotool key space; sleep 0.6

# P pauses: two shots a second apart are the same, and the notice lies over the field.
xdotool key p; sleep 0.3
shot paused1 && client paused1 || fail "no screenshot"
sleep 1
shot paused2 && client paused2 || fail "no screenshot"
[ "$(differing paused1 paused2)" = 0 ] || fail "the paused screen changed: $(differing paused1 paused2) pels"
"$convert" "$work/paused1-client.png" -crop 256x60+16+178 +repage -resize 300% -colorspace Gray -negate "$work/notice.png"
notice="$(tesseract "$work/notice.png" - --psm 7 2>/dev/null)"
grep -q "Paused" <<<"$notice" || fail "no notice over the field: '$notice'"
echo "P paused: the screen stands still under '$notice'"

# P again resumes: the ball moves.
xdotool key p; sleep 0.5
shot resumed && client resumed || fail "no screenshot"
[ "$(differing paused2 resumed)" -gt 20 ] || fail "play did not go on after P"
echo "P resumed: $(differing paused2 resumed) pels changed"

# The File menu, opened with a click on the bar and held open: the ball goes on; a second click
# closes it (Esc would leave the bar waiting for a key).
menu_shown && fail "a menu is open before the click"
xdotool mousemove --window "$window" 15 $((bar_height / 2)) click 1; sleep 0.5
menu_shown || fail "the click on the bar opened no menu"
changed="$(moved menu)"
[ "$changed" -gt 20 ] || fail "the ball stood still while the File menu was open ($changed pels changed)"
xdotool click 1; sleep 0.4
menu_shown && fail "the second click left the menu open"
after="$(moved menu-closed)"
[ "$after" -gt 20 ] || fail "play did not go on after the File menu closed ($after pels changed)"
echo "File menu open: $changed pels changed in a second; closed: $after"

# The About box from the File menu (Alt+F, B): it has the focus, the ball goes on; Enter closes it.
play
xdotool key alt+f; sleep 0.4; xdotool key b; sleep 0.6
[ "$(focused)" = TORVAN ] || fail "the About box does not have the focus (the focus is on '$(focused)')"
changed="$(moved about)"
[ "$changed" -gt 20 ] || fail "the ball stood still while the About box was open ($changed pels changed)"
xdotool key Return; sleep 0.4
[ "$(focused)" != TORVAN ] || fail "Enter did not close the About box"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
after="$(moved about-closed)"
[ "$after" -gt 20 ] || fail "play did not go on after the About box closed ($after pels changed)"
echo "About box open: $changed pels changed in a second; closed: $after"

# The help window from the Help menu (Alt+H, G): it has the focus, the ball goes on.
play
xdotool key alt+h; sleep 0.4; xdotool key g
help_window="$(timeout 10 xdotool search --sync --onlyvisible --name 'のヘルプ$' | head -n 1)"
[ -n "$help_window" ] || fail "no help window appeared"
sleep 0.5
[ "$(focused)" = "TORVAN のヘルプ" ] || fail "the help window does not have the focus (the focus is on '$(focused)')"
changed="$(moved help)"
[ "$changed" -gt 20 ] || fail "the ball stood still while the help window was open ($changed pels changed)"
"$closer" "$help_window" || fail "could not close the help window"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
after="$(moved help-closed)"
[ "$after" -gt 20 ] || fail "play did not go on after the help window closed ($after pels changed)"
echo "help window open: $changed pels changed in a second; closed: $after"

# The focus goes elsewhere (the root window): the game pauses by itself.
play
xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ {print $4}')" 2>/dev/null
sleep 0.5
shot away1 && client away1 || fail "no screenshot"
xdotool windowfocus --sync "$window" || fail "could not focus the window again"
# The click that brings it back does not resume.
xdotool mousemove --window "$window" 100 200 click 1
sleep 1
shot away2 && client away2 || fail "no screenshot"
[ "$(differing away1 away2)" = 0 ] || fail "a focus change did not pause: $(differing away1 away2) pels changed"
# Still in play, only paused: P lets it go on.
xdotool key p; sleep 0.5
shot back && client back || fail "no screenshot"
[ "$(differing away2 back)" -gt 20 ] || fail "P after the focus change did not resume play"
echo "a focus change paused, a click did not resume, P did"

# Another program's window takes the focus: the game pauses; back in the game, P resumes.
play
xmessage -geometry +700+600 -name other "another program" >/dev/null 2>&1 &
other_pid=$!
other="$(timeout 10 xdotool search --sync --name '^other$' | head -n 1)"
[ -n "$other" ] || { kill "$other_pid"; fail "the other program's window did not appear"; }
xdotool windowfocus --sync "$other" || { kill "$other_pid"; fail "could not focus the other program's window"; }
sleep 0.5
changed="$(moved away)"
kill "$other_pid"
[ "$changed" = 0 ] || fail "another program taking the focus did not pause: $changed pels changed"
xdotool windowfocus --sync "$window" || fail "could not focus the window again"
still="$(moved back)"
[ "$still" = 0 ] || fail "the game went on without P after the focus came back: $still pels changed"
xdotool key p; sleep 0.3
resumed="$(moved resumed)"
[ "$resumed" -gt 20 ] || fail "P did not resume play ($resumed pels changed)"
echo "another program's window: paused (0 pels changed), P resumed ($resumed pels changed)"

# The zoom is checked on a screen that stands still: paused again, until two shots agree.
xdotool key p
still=""
for _ in $(seq 20); do
  sleep 0.25
  shot away1 && client away1 || fail "no screenshot"
  sleep 0.25
  shot away2 && client away2 || fail "no screenshot"
  [ "$(differing away1 away2)" = 0 ] && { still=1; break; }
done
[ -n "$still" ] || fail "P did not pause again before the zoom"

# Ctrl+= doubles the client area; the picture is the 1x one, each pel a 2 x 2 block.
xdotool key ctrl+equal
zoomed=""
for _ in $(seq 40); do
  sleep 0.25
  [ "$(size)" = "840x$((832 + bar_height))" ] && { zoomed=1; break; }
done
[ -n "$zoomed" ] || fail "Ctrl+= made the window $(size), not 840 x $((832 + bar_height))"
# The window may show its new size before its new picture: shots until they agree.
"$convert" "$work/away2-client.png" -sample 200% "$work/expected-client.png"
scaled=""
for _ in $(seq 40); do
  sleep 0.25
  shot zoomed && client zoomed 2 || fail "no screenshot"
  [ "$(differing expected zoomed)" = 0 ] && { scaled=1; break; }
done
[ -n "$scaled" ] || fail "the 2x picture is not the 1x one scaled: $(differing expected zoomed) pels differ"
echo "Ctrl+=: client 840 x 832, the 1x picture with 2 x 2 blocks"

xdotool key ctrl+0
for _ in $(seq 40); do sleep 0.25; [ "$(size)" = "420x$((416 + bar_height))" ] && break; done
[ "$(size)" = "420x$((416 + bar_height))" ] || fail "Ctrl+0 left the window $(size)"
echo "Ctrl+0: back to 420 x 416"

"$closer" "$window" || fail "could not send WM_DELETE_WINDOW"
for _ in $(seq 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the program is still running after the close request"
wait "$program_pid"; status=$?
program_pid=""
[ "$status" = 0 ] || fail "exit code $status"
echo "closed with exit code 0"
