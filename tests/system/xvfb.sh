# SPDX-License-Identifier: MIT
# Sourced by the scripts that run the program on a virtual X display of their own. Gives them a
# scratch folder $work, the pids $xvfb_pid and $program_pid (both ended on exit, with $work
# removed), start_xvfb [WIDTHxHEIGHT], which starts Xvfb on a free display and exports DISPLAY,
# and close_program. The sourcing script defines fail() and $closer.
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
