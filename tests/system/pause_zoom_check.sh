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
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb 1280x1024
[ -f "$data/TORVAN.HLP" ] || fail "no help library in $data"
start_installed "$program" "$data"
wait_for_client title

# The notice over the field of shot NAME, read.
notice_of() {
  "$convert" "$work/$1-client.png" -crop 256x60+16+178 +repage -resize 300% -colorspace Gray -negate "$work/notice.png"
  tesseract "$work/notice.png" - --psm 7 2>/dev/null
}
# Until the notice shows over the field and the screen stands still: paused.
wait_for_pause() {
  local name="$1" what="$2" deadline=$((SECONDS + patience))
  notice=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    if shot "$name" && client "$name"; then
      notice="$(notice_of "$name")"
      grep -q "Paused" <<<"$notice" && break
    fi
    sleep 0.2
  done
  grep -q "Paused" <<<"$notice" || fail "$what: no notice over the field within $patience s: '$notice'"
  wait_for_still "$name"
}

focused() { xdotool getwindowfocus getwindowname 2>/dev/null; }
# Whether a popup of the program (a menu: a top-level window with no title of its own) is mapped.
menu_shown() {
  local id
  for id in $(xwininfo -root -children | awk '/"torvan": \("torvan"/ {print $1}'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
# Until COMMAND succeeds, or fails with WHAT after the deadline.
wait_until() {
  local what="$1" deadline=$((SECONDS + patience))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what within $patience s"
    sleep 0.1
  done
}
not() { ! "$@"; }
focus_is() { [ "$(focused)" = "$1" ]; }
focus_is_not() { [ "$(focused)" != "$1" ]; }
# Pels of the client that changed between two shots a second apart.
moved() {
  shot "$1-a" && client "$1-a" || fail "no screenshot"
  sleep 1
  shot "$1-b" && client "$1-b" || fail "no screenshot"
  differing "$1-a" "$1-b"
}
# The ball goes on while WHAT is open (NAME for its shots) and after CLOSE-COMMAND closes it.
keeps_playing() {
  local name="$1" what="$2" close="$3" changed after
  changed="$(moved "$name")"
  [ "$changed" -gt 20 ] || fail "the ball stood still while the $what was open ($changed pels changed)"
  "$close"
  after="$(moved "$name-closed")"
  [ "$after" -gt 20 ] || fail "play did not go on after the $what closed ($after pels changed)"
  echo "$what open: $changed pels changed in a second; closed: $after"
}
# A fresh game at its first level with the ball launched, so that a lost ball never ends the game
# during a check: Home (the level intro), Enter, space, each waited for on the screen.
play() {
  xdotool windowfocus --sync "$window" || fail "could not focus the window"
  shot current && client current || fail "no screenshot"
  key_in_play Home wait_for_change current intro 100000 "Home" >/dev/null
  xdotool key Return
  wait_for_change intro start 100000 "Enter on the level intro" >/dev/null
  xdotool key space
  wait_for_change start launched 20 "space on the level start" >/dev/null
}

xdotool windowfocus --sync "$window" || fail "could not focus the window"
launch_from_title

# P pauses: the notice lies over the field, and a second later the screen is still the same.
key_in_play p wait_for_pause paused1 "P"
sleep 1
shot paused2 && client paused2 || fail "no screenshot"
[ "$(differing paused1 paused2)" = 0 ] || fail "the paused screen changed: $(differing paused1 paused2) pels"
echo "P paused: the screen stands still under '$notice'"

# P again resumes: the ball moves.
key_in_play p wait_for_change paused2 resumed 20 "P resumed"

# The File menu, opened with a click on the bar and held open: the ball goes on; a second click
# closes it (Esc would leave the bar waiting for a key).
menu_shown && fail "a menu is open before the click"
xdotool mousemove --window "$window" 15 $((bar_height / 2)) click 1
wait_until "the click on the bar opened no menu" menu_shown
close_menu() {
  xdotool click 1
  wait_until "the second click left the menu open" not menu_shown
}
keeps_playing menu "File menu" close_menu

# The About box from the File menu (Alt+F, B): it has the focus, the ball goes on; Enter closes it.
play
xdotool key alt+f
wait_until "Alt+F opened no menu" menu_shown
xdotool key b
wait_until "the About box does not have the focus (the focus is on '$(focused)')" focus_is TORVAN
close_about() {
  xdotool key Return
  wait_until "Enter did not close the About box" focus_is_not TORVAN
  xdotool windowfocus --sync "$window" || fail "could not focus the window"
}
keeps_playing about "About box" close_about

# The help window from the Help menu (Alt+H, G): it has the focus, the ball goes on.
play
xdotool key alt+h
wait_until "Alt+H opened no menu" menu_shown
xdotool key g
help_window="$(timeout "$patience" xdotool search --sync --onlyvisible --name 'のヘルプ$' | head -n 1)"
[ -n "$help_window" ] || fail "no help window appeared"
wait_until "the help window does not have the focus (the focus is on '$(focused)')" focus_is "TORVAN のヘルプ"
close_help() {
  "$closer" "$help_window" || fail "could not close the help window"
  xdotool windowfocus --sync "$window" || fail "could not focus the window"
}
keeps_playing help "help window" close_help

# The focus goes elsewhere (the root window): the game pauses by itself.
play
xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ {print $4}')" 2>/dev/null
wait_for_pause away1 "a focus change"
xdotool windowfocus --sync "$window" || fail "could not focus the window again"
# The click that brings it back does not resume: a second later nothing has moved.
xdotool mousemove --window "$window" 100 200 click 1
sleep 1
shot away2 && client away2 || fail "no screenshot"
[ "$(differing away1 away2)" = 0 ] || fail "a click after the focus change resumed: $(differing away1 away2) pels changed"
# Still in play, only paused: P lets it go on.
key_in_play p wait_for_change away2 back 20 "P after the focus change"
echo "a focus change paused, a click did not resume, P did"

# Another program's window takes the focus: the game pauses; back in the game, P resumes.
play
xmessage -geometry +700+600 -name other "another program" >/dev/null 2>&1 &
other_pid=$!
more_cleanup() { kill "$other_pid" 2>/dev/null; }
other="$(timeout "$patience" xdotool search --sync --name '^other$' | head -n 1)"
[ -n "$other" ] || fail "the other program's window did not appear"
xdotool windowfocus --sync "$other" || fail "could not focus the other program's window"
wait_for_pause away-other "another program's window"
changed="$(moved away-other)"
kill "$other_pid"
[ "$changed" = 0 ] || fail "another program taking the focus did not pause: $changed pels changed"
xdotool windowfocus --sync "$window" || fail "could not focus the window again"
still="$(moved back-other)"
[ "$still" = 0 ] || fail "the game went on without P after the focus came back: $still pels changed"
key_in_play p wait_for_change back-other-b resumed-other 20 "P after another program's window"
echo "another program's window: paused (0 pels changed), P resumed"

# The zoom is checked on a screen that stands still: a fresh game, paused.
play
key_in_play p wait_for_pause still "P"

# Ctrl+= doubles the client area; the picture, once painted, is the 1x one, each pel a 2 x 2 block.
xdotool key ctrl+equal
deadline=$((SECONDS + patience))
until [ "$(window_size)" = "840x$((832 + bar_height))" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
[ "$(window_size)" = "840x$((832 + bar_height))" ] || fail "Ctrl+= made the window $(window_size), not 840 x $((832 + bar_height))"
"$convert" "$work/still-client.png" -sample 200% "$work/expected-client.png"
scaled=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  shot zoomed && client zoomed 2 && scaled="$(differing expected zoomed)"
  [ "$scaled" = 0 ] && break
  sleep 0.2
done
[ "$scaled" = 0 ] || fail "the 2x picture is not the 1x one scaled: ${scaled:-?} pels differ"
echo "Ctrl+=: client 840 x 832, the 1x picture with 2 x 2 blocks"

xdotool key ctrl+0
deadline=$((SECONDS + patience))
until [ "$(window_size)" = "420x$((416 + bar_height))" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
[ "$(window_size)" = "420x$((416 + bar_height))" ] || fail "Ctrl+0 left the window $(window_size)"
echo "Ctrl+0: back to 420 x 416"

close_program "$window"
[ "$status" = 0 ] || fail "exit code $status"
echo "closed with exit code 0"
