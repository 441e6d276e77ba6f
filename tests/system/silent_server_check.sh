#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# With sound on and a sound server that takes the connection and never answers (a Unix socket
# nobody reads, as a server stopped with SIGSTOP behaves), the game still shows its title and
# Ctrl+Q still ends it at once, with exit code 0: the sound device's opener is given up on.
# Prints the time from Ctrl+Q to the end.
# Usage: silent_server_check.sh PROGRAM DATA-FOLDER
set -uo pipefail
program="$(realpath "$1")"
data="$(realpath "$2")"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb
window_title_of "$program"
copy_installation "$data" $'[torvan]\nsound=1\n'

# Listens and never accepts: connections wait in the backlog, unanswered.
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(16)
print("listening", flush=True); time.sleep(600)' "$work/silent" >"$work/socket.log" &
socket_pid=$!
more_cleanup() { kill "$socket_pid" 2>/dev/null; }
deadline=$((SECONDS + patience))
until grep -q listening "$work/socket.log" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
grep -q listening "$work/socket.log" || fail "the silent socket did not start"
export PULSE_SERVER="unix:$work/silent"

cd "$work/game" || fail "no folder $work/game"
TORVAN_TRACE=1 "$program" >"$work/program.log" 2>&1 &
program_pid=$!
find_window
# Once the device's opener is under way (it starts after the first paint), it waits on the socket.
deadline=$((SECONDS + patience))
until grep -q "^first paint at" "$work/program.log" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
grep -q "^first paint at" "$work/program.log" || fail "the first paint never came: $(cat "$work/program.log")"
# A connection waiting in the backlog shows as the listening socket's receive queue.
connected() { ss -x -l 2>/dev/null | grep -F "$work/silent" | awk '$3 > 0 {found = 1} END {exit !found}'; }
deadline=$((SECONDS + patience))
until connected || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
connected || fail "the game never reached the sound server: $(cat "$work/program.log")"
xdotool windowfocus --sync "$window" 2>/dev/null
start="$EPOCHREALTIME"
xdotool key ctrl+q
# A bound for a hang only; it used to wait for the server for good.
deadline=$((SECONDS + patience))
while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
end="$EPOCHREALTIME"
kill -0 "$program_pid" 2>/dev/null && fail "the program still runs $patience s after Ctrl+Q: $(cat "$work/program.log")"
wait "$program_pid"; status=$?
program_pid=""
[ "$status" = 0 ] || fail "exit code $status: $(cat "$work/program.log")"
awk -v a="$start" -v b="$end" 'BEGIN { printf "ended %.0f ms after Ctrl+Q with the sound server silent\n", (b - a) * 1000 }'
