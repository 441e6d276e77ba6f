# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the checks and benchmarks that run the program and look at its window. The sourcing
# script defines $closer where it closes the window as a window manager does, and may define its
# own fail() after sourcing.
#
# On sourcing: a scratch folder $work and the pids $xvfb_pid and $program_pid, all cleaned up on
# exit (a script with more to end defines more_cleanup). Then:
#   window_title_of PROGRAM      $window_title from PROGRAM --version, $window_pattern for xdotool
#   start_xvfb [WIDTHxHEIGHT]    Xvfb on a free display, DISPLAY exported
#   find_window                  $window: the game's window, once it is mapped
#   copy_installation DATA-FOLDER [PROFILE-TEXT]
#                                a fresh copy of the installation in $work/game, its folders exported
#   start_installed PROGRAM DATA-FOLDER [PROFILE-TEXT]
#                                PROGRAM in such a copy, $window found
#   wait_for_client NAME [W H]   until the window's client area under the menu bar is W x H
#                                (420 x 416); sets $bar_height and shot NAME
#   shot NAME, client NAME [ZOOM], differing A B
#                                a screenshot, its client area, how many pels two client areas differ in
#   wait_for_change BEFORE NAME LEAST WHAT
#                                until the client area differs from BEFORE's in more than LEAST pels
#   launch_from_title            Enter, Enter, space, each waited for on the screen
#   key_in_play KEY COMMAND...   KEY held down until COMMAND (a wait for its effect) returns
#   wait_for_still NAME          until two shots a moment apart are the same: the screen stands still
#   close_program WINDOW         as a window manager closes it; the exit code in $status
#   play_pels, check_frame, check_play_frames, title_screen_check (below)
#
# Every wait polls for the state it wants and gives up after $patience seconds: far beyond the
# second or two a quiet machine takes, so a loaded two-core machine meets it too.
patience="${TORVAN_PATIENCE:-60}"
convert=/usr/bin/convert; compare=/usr/bin/compare; import=/usr/bin/import
# Window names hold text beyond ASCII (the help window's), which xdotool reads through the locale:
# a root shell on a minimal Debian has none set.
export LC_ALL=C.UTF-8
# The checks read the trace only where they ask for it.
unset TORVAN_TRACE
work="$(mktemp -d)"
xvfb_pid=""; program_pid=""
# Says why the check failed, with what the program printed, and ends it.
fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && { echo "--- program output"; cat "$work/program.log"; }
  exit 1
}
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  declare -F more_cleanup >/dev/null && more_cleanup
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The window's title is the program's --version line.
window_title_of() {
  window_title="$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --version)" || fail "$1 --version failed"
  [ -n "$window_title" ] || fail "$1 --version printed nothing"
  window_pattern="^$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$window_title")\$"
}

start_xvfb() {
  # Xvfb picks a free number and writes it to fd 3, so parallel checks never share a display.
  # An argument WIDTHxHEIGHT gives another screen size.
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local deadline=$((SECONDS + patience))
  until [ -s "$work/display" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY QT_QPA_PLATFORM=xcb
}

find_window() {
  [ -n "${window_pattern:-}" ] || fail "find_window before window_title_of"
  window="$(timeout "$patience" xdotool search --sync --name "$window_pattern" | head -n 1)"
  [ -n "$window" ] || fail "no window named '$window_title' appeared within $patience s"
}

# A fresh copy of the installation in DATA-FOLDER in $work/game, with home, profile, data and
# runtime folders of its own under $work, exported. With PROFILE-TEXT the profile that
# initial.txt names starts as that text; $profile is its path.
copy_installation() {
  local data="$1" profile_text="${2:-}" profile_name
  mkdir -p "$work/game" "$work/home" "$work/config/torvan" "$work/data" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$data/initial.txt" "$data"/*.bmp "$work/game/" || fail "no default installation in $data"
  [ -f "$data/TORVAN.HLP" ] && cp "$data/TORVAN.HLP" "$work/game/"
  read -r profile_name _ <"$work/game/initial.txt"
  [ -n "$profile_name" ] || fail "initial.txt names no profile"
  profile="$work/config/torvan/$profile_name"
  [ -n "$profile_text" ] && printf '%s' "$profile_text" >"$profile"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
}

# Starts PROGRAM in a fresh copy of the installation in DATA-FOLDER (copy_installation); sets
# $program_pid and $window (the game's window, once it exists) and leaves the program's output
# in $work/program.log.
start_installed() {
  local program="$1" data="$2"
  window_title_of "$program"
  copy_installation "$data" "${3:-}"
  cd "$work/game" || fail "no folder $work/game"
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  find_window
}

shot() { "$import" -window "$window" "$work/$1.png" 2>/dev/null; }
# The client area of a screenshot at a zoom (default 1), under the menu bar.
client() {
  local zoom="${2:-1}"
  "$convert" "$work/$1.png" -crop "$((420 * zoom))x$((416 * zoom))+0+$bar_height" +repage "$work/$1-client.png"
}
differing() {
  "$compare" -metric AE "$work/$1-client.png" "$work/$2-client.png" null: 2>&1 | awk '{printf "%d", $1}'
}
window_size() { xwininfo -id "$window" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w "x" h}'; }

# The menu bar's height in shot NAME, read down the rightmost column but one, past the texts: its
# colour, then the one-row border line that ends it.
menu_bar_height() {
  local width="$2" height="$3" column colour
  column="$("$convert" "$work/$1.png" -crop "1x${height}+$((width - 2))+0" +repage -depth 8 txt:- | tail -n +2 | awk '{print $3}')"
  colour="$(head -n 1 <<<"$column")"
  awk -v c="$colour" '
    end_row == "" && $0 != c {end_row = NR - 1; line = $0; next}
    end_row != "" {print ($0 != line ? end_row + 1 : end_row); exit}' <<<"$column"
}

wait_for_client() {
  local name="$1" want_width="${2:-420}" want_height="${3:-416}" size width height found
  local deadline=$((SECONDS + patience))
  bar_height=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    size="$(window_size)"; width="${size%x*}"; height="${size#*x}"
    if [ "$width" = "$want_width" ] && shot "$name"; then
      found="$(menu_bar_height "$name" "$width" "$height")"
      [ -n "$found" ] && [ $((height - found)) = "$want_height" ] && { bar_height="$found"; break; }
    fi
    sleep 0.2
  done
  [ -n "$bar_height" ] ||
    fail "the client area never became $want_width x $want_height (window ${size:-?}, menu bar ${found:-?})"
  client "$name"
}

wait_for_change() {
  local before="$1" name="$2" least="$3" what="$4" changed=""
  local deadline=$((SECONDS + patience))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if shot "$name"; then
      client "$name"
      changed="$(differing "$before" "$name")"
      [ "$changed" -gt "$least" ] 2>/dev/null && { echo "$what: $changed pels changed"; return 0; }
    fi
    sleep 0.2
  done
  fail "$what: the screen did not change enough within $patience s (${changed:-?} pels)"
}

# A key pressed during play, held until the game has read it: in play the game swallows a press
# whose key is up again by the time it handles it, as a tap's press is when a loaded machine lets
# the game run only after the release. The display's key repeat is off while it is held, so the
# held key is one press. COMMAND waits for the key's effect; its exit code is the function's.
key_in_play() {
  local key="$1" status
  shift
  xset r off
  xdotool keydown "$key"
  "$@"; status=$?
  xdotool keyup "$key"
  xset r on
  return "$status"
}

# From the title (shot "title"), as a player starts: Enter, Enter on the level intro, space; the
# last shot is "launched". The keys go to the focused window.
launch_from_title() {
  xdotool key Return
  wait_for_change title intro 100000 "Enter on the title"
  xdotool key Return
  wait_for_change intro start 100000 "Enter on the level intro"
  xdotool key space
  # A parked ball is not drawn: the launched one appears.
  wait_for_change start launched 20 "space on the level start"
}

# Stands still: two shots 0.3 s apart (at 25 ticks a second, several ticks) are the same.
wait_for_still() {
  local name="$1" changed=""
  local deadline=$((SECONDS + patience))
  shot "$name-before" && client "$name-before"
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.3
    if shot "$name"; then
      client "$name"
      changed="$(differing "$name-before" "$name")"
      [ "$changed" = 0 ] && return 0
      mv "$work/$name-client.png" "$work/$name-before-client.png"
    fi
  done
  fail "$name: the screen never stood still within $patience s (${changed:-?} pels changed)"
}

# Closes WINDOW as a window manager closes it and waits for $program_pid to end; its exit code is
# left in $status.
close_program() {
  local window="$1" deadline=$((SECONDS + patience))
  # shellcheck disable=SC2154  # $closer is the sourcing script's
  "$closer" "$window" || fail "could not send WM_DELETE_WINDOW"
  while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program is still running $patience s after the close request"
  wait "$program_pid"; status=$?
  program_pid=""
}

# Waits for $program_pid to end after a key or request that quits; its exit code in $status.
wait_for_exit() {
  local what="$1" deadline=$((SECONDS + patience))
  while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the game is still running $patience s after $what"
  wait "$program_pid"; status=$?
  program_pid=""
}

# play_pels CLIENT.png PELS: the 420 x 416 client area's pels as "x y r g b" rows in client
# coordinates, origin at the lower left.
play_pels() {
  "$convert" "$1" -depth 8 txt:- | tail -n +2 |
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
    awk '{print $1, 415 - $2, $3, $4, $5}' >"$2"
  [ "$(wc -l <"$2")" = $((420 * 416)) ] || fail "could not read the play screen's pels"
}

# check_frame PELS WHAT X1 Y1 X2 Y2: an outline from (x1, y1) to (x2, y2), dark grey left and top,
# white right and bottom. The two corners where a dark and a white line meet are left out.
check_frame() {
  local pels="$1" what="$2" x1="$3" y1="$4" x2="$5" y2="$6"
  local wrong
  wrong="$(awk -v x1="$x1" -v y1="$y1" -v x2="$x2" -v y2="$y2" '
    function expect(colour) {
      c = $3 "," $4 "," $5
      if (c != colour) { bad++; if (bad <= 5) printf "(%d, %d) is %s, not %s; ", $1, $2, c, colour }
    }
    ($1 == x1 && $2 == y1) || ($1 == x2 && $2 == y2) { next }
    $1 == x1 && $2 >= y1 && $2 <= y2 { expect("128,128,128"); next }
    $2 == y2 && $1 >= x1 && $1 <= x2 { expect("128,128,128"); next }
    $1 == x2 && $2 >= y1 && $2 <= y2 { expect("255,255,255"); next }
    $2 == y1 && $1 >= x1 && $1 <= x2 { expect("255,255,255"); next }
    END { if (bad) printf "%d pels wrong", bad }' "$pels")"
  [ -z "$wrong" ] || fail "$what frame: $wrong"
  echo "$what frame in place"
}

# check_play_frames PELS: the play area's and the status panel's frames.
check_play_frames() {
  check_frame "$1" "play area" 14 14 274 402
  check_frame "$1" "status panel" 287 15 405 143
}

# title_screen_check LAUNCHER PICTURE FOLDER [ARGUMENTS...], with Xvfb started: starts LAUNCHER
# with ARGUMENTS from an unrelated folder, waits for the game's window, checks that the game stays
# in that folder and that its client area shows PICTURE, the picture of the data folder FOLDER
# (the title screen: the picture under the game's name), then quits with Ctrl+Q and fails unless
# the exit code is 0.
title_screen_check() {
  local launcher="$1" picture="$2"; shift 3
  window_title_of "$launcher"
  mkdir -p "$work/elsewhere" "$work/home" "$work/config"
  (cd "$work/elsewhere" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" exec "$launcher" "$@") \
    >"$work/program.log" 2>&1 &
  program_pid=$!
  find_window
  # The folder is a value the program passes on: it never changes its own.
  local cwd
  cwd="$(readlink "/proc/$program_pid/cwd")"
  [ "$cwd" = "$(readlink -f "$work/elsewhere")" ] || fail "the game left the folder it was started in for $cwd"

  # The game's name covers some of the picture; a screen of another picture differs in nearly
  # every pel.
  wait_for_client title
  local differing="" deadline=$((SECONDS + patience))
  "$convert" "$picture" "$work/picture-client.png" || fail "cannot read $picture"
  while [ "$SECONDS" -lt "$deadline" ]; do
    shot title && client title && differing="$(differing title picture)"
    [ "$differing" -lt 8000 ] 2>/dev/null && break
    sleep 0.2
  done
  [ "$differing" -lt 8000 ] 2>/dev/null ||
    fail "the title screen is not $picture (${differing:-?} of 174720 pels differ)"
  echo "title screen shows $(basename "$picture") ($differing pels under the name differ)"

  xdotool windowfocus --sync "$window" || fail "could not focus the window"
  xdotool key ctrl+q
  wait_for_exit "Ctrl+Q"
  [ "$status" = 0 ] || fail "exit code $status after Ctrl+Q: $(cat "$work/program.log")"
  echo "Ctrl+Q closed it with exit code 0"
}
