#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program on a virtual X display and checks its window as a person would: the title,
# the client area's size once painted, the menu texts, and that closing it ends the program with 0.
# Usage: window_check.sh PROGRAM CLOSE-HELPER CLIENT-WIDTHxHEIGHT
set -uo pipefail
program="$1"; closer="$2"; expected="$3"
source "$(dirname "$0")/xvfb.sh"
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb
unset TORVAN_TRACE

cd "$work"
"$program" some ignored arguments >"$work/program.log" 2>&1 &
program_pid=$!

window="$(timeout 20 xdotool search --sync --name '^TORVAN version 1\.11$' | head -n 1)"
[ -n "$window" ] || fail "no window named 'TORVAN version 1.11' appeared; $(cat "$work/program.log")"

title="$(xdotool getwindowname "$window")"
[ "$title" = "TORVAN version 1.11" ] || fail "title is '$title'"
xprop -id "$window" _NET_WM_NAME | grep -q '= "TORVAN version 1.11"$' || fail "_NET_WM_NAME: $(xprop -id "$window" _NET_WM_NAME)"
# The icon property is large: read it whole (grep -q would cut xprop off, and pipefail would
# take its SIGPIPE for a failure).
icon="$(xprop -id "$window" _NET_WM_ICON)"
grep -q 'Icon (' <<<"$icon" || fail "the window has no icon"
hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
minimum="$(sed -n 's/.*program specified minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")"
maximum="$(sed -n 's/.*program specified maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")"
[ -n "$minimum" ] && [ "$minimum" = "$maximum" ] || fail "the frame can be resized: $hints"

# Once painted: the window is the menu bar over the client. The menu bar's height is read down
# the rightmost column but one, past the texts: its colour, then its border line.
want_width="${expected%x*}"; want_height="${expected#*x}"
ok=""
for _ in $(seq 40); do
  sleep 0.25
  geometry="$(xwininfo -id "$window")"
  width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
  height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
  [ "$width" = "$want_width" ] || continue
  import -window "$window" "$work/shot.png" 2>/dev/null || continue
  column="$(/usr/bin/convert "$work/shot.png" -crop "1x${height}+$((width - 2))+0" +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}')"
  bar_colour="$(head -n 1 <<<"$column")"
  # The bar ends in a one-row border line of its own colour.
  bar_height="$(awk -v c="$bar_colour" '
    end_row == "" && $0 != c {end_row = NR - 1; line = $0; next}
    end_row != "" {print ($0 != line ? end_row + 1 : end_row); exit}' <<<"$column")"
  [ -n "$bar_height" ] || continue
  client_height=$((height - bar_height))
  if [ "$client_height" = "$want_height" ]; then ok=1; break; fi
done
[ -n "$ok" ] || fail "client area is ${width:-?} x ${client_height:-?}, not $want_width x $want_height"
echo "client area: $width x $client_height under a menu bar of $bar_height"

# The menu bar reads File, Sound and Help.
/usr/bin/convert "$work/shot.png" -crop "${width}x${bar_height}+0+0" +repage -resize 400% -colorspace Gray "$work/bar.png"
menu_text="$(tesseract "$work/bar.png" - --psm 7 2>/dev/null)"
for word in File Sound Help; do
  grep -q "$word" <<<"$menu_text" || fail "menu bar shows '$menu_text', not $word"
done
echo "menu bar: $menu_text"

# Closed as a window manager closes it.
close_program "$window" 5
[ "$status" = 0 ] || fail "exit code $status; $(cat "$work/program.log")"
echo "closed with exit code 0"
