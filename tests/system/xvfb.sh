# SPDX-License-Identifier: MIT
# Sourced by the scripts that run the program on a virtual X display of their own. Gives them a
# scratch folder $work, the pids $xvfb_pid and $program_pid (both ended on exit, with $work
# removed), start_xvfb [WIDTHxHEIGHT], which starts Xvfb on a free display and exports DISPLAY,
# start_installed PROGRAM DATA-FOLDER and close_program. The sourcing script defines fail() and $closer.
work="$(mktemp -d)"
xvfb_pid=""; program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  # Xvfb picks a free number and writes it to fd 3, so parallel checks never share a display.
  # An argument WIDTHxHEIGHT gives another screen size.
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
  export QT_QPA_PLATFORM=xcb
}

# Closes WINDOW as a window manager closes it and waits up to SECONDS for $program_pid to end;
# its exit code is left in $status.
close_program() {
  local window="$1" seconds="$2"
  "$closer" "$window" || fail "could not send WM_DELETE_WINDOW"
  for _ in $(seq $((seconds * 10))); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program is still running after the close request"
  wait "$program_pid"; status=$?
  program_pid=""
}

# Starts PROGRAM in a fresh copy of the installation in DATA-FOLDER ($work/game), with home,
# profile, data and runtime folders of its own under $work; sets $program_pid and $window (the
# game's window, once it exists) and leaves the program's output in $work/program.log.
start_installed() {
  local program="$1" data="$2"
  mkdir -p "$work/game" "$work/home" "$work/config" "$work/data" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$data/initial.txt" "$data"/*.bmp "$work/game/" || fail "no default installation in $data"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
  cd "$work/game" || fail "no folder $work/game"
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  window="$(timeout 20 xdotool search --sync --name '^TORVAN version 1\.11$' | head -n 1)"
  [ -n "$window" ] || fail "no window named 'TORVAN version 1.11' appeared"
}
