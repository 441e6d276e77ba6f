#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program on a virtual X display and checks its window as a person would: the title,
# the client area's size once painted, the menu texts, and that closing it ends the program with 0.
# Usage: window_check.sh PROGRAM CLOSE-HELPER CLIENT-WIDTHxHEIGHT
set -uo pipefail
program="$1"; closer="$2"; expected="$3"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb
window_title_of "$program"

cd "$work" || fail "no folder $work"
# The first argument is the data folder; the others have no effect.
"$program" . some ignored arguments >"$work/program.log" 2>&1 &
program_pid=$!
find_window

title="$(xdotool getwindowname "$window")"
[ "$title" = "$window_title" ] || fail "title is '$title'"
xprop -id "$window" _NET_WM_NAME | grep -qF "= \"$window_title\"" || fail "_NET_WM_NAME: $(xprop -id "$window" _NET_WM_NAME)"
# The icon property is large: read it whole (grep -q would cut xprop off, and pipefail would
# take its SIGPIPE for a failure).
icon="$(xprop -id "$window" _NET_WM_ICON)"
grep -q 'Icon (' <<<"$icon" || fail "the window has no icon"
hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
minimum="$(sed -n 's/.*program specified minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")"
maximum="$(sed -n 's/.*program specified maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")"
[ -n "$minimum" ] && [ "$minimum" = "$maximum" ] || fail "the frame can be resized: $hints"

# Once painted: the window is the menu bar over the client.
wait_for_client shot "${expected%x*}" "${expected#*x}"
echo "client area: $expected under a menu bar of $bar_height"

# The menu bar reads File, Sound and Help.
/usr/bin/convert "$work/shot.png" -crop "${expected%x*}x${bar_height}+0+0" +repage -resize 400% -colorspace Gray "$work/bar.png"
menu_text="$(tesseract "$work/bar.png" - --psm 7 2>/dev/null)"
for word in File Sound Help; do
  grep -q "$word" <<<"$menu_text" || fail "menu bar shows '$menu_text', not $word"
done
echo "menu bar: $menu_text"

# Closed as a window manager closes it.
close_program "$window"
[ "$status" = 0 ] || fail "exit code $status; $(cat "$work/program.log")"
echo "closed with exit code 0"
