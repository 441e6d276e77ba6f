#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program on a virtual X display from a folder whose initial.txt is no file it may
# read: a pipe that no one writes (opening it for reading would wait for ever), a link to /dev/zero
# (endless bytes), a folder, a sparse file of 1 GiB. Each time the window must appear, the trace
# must say why the settings were not read, closing must end the program with 0, and the folder
# must be as it was. The time to the window is printed; a hang fails at the window's deadline.
# Usage: special_settings_check.sh PROGRAM CLOSE-HELPER
set -uo pipefail
program="$1"; closer="$2"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

start_xvfb
window_title_of "$program"
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export TORVAN_TRACE=1

# Every entry of the game folder and the profile folders, links not followed: path, type, size,
# modification time.
record() { find "$1" "$work/home" "$work/config" -printf '%p %y %s %T@\n' | sort; }

for kind in pipe zero-link folder over-large; do
  game="$work/game-$kind"
  mkdir -p "$game"
  case "$kind" in
    pipe) mkfifo "$game/initial.txt" ;;
    zero-link) ln -s /dev/zero "$game/initial.txt" ;;
    folder) mkdir "$game/initial.txt" ;;
    over-large) printf 'torvan.ini title.bmp\n' >"$game/initial.txt"; truncate -s 1G "$game/initial.txt" ;;
  esac
  reason="not a regular file"
  [ "$kind" = over-large ] && reason="larger than allowed"
  before="$(record "$game")"

  cd "$game" || fail "no folder $game"
  started="$(date +%s%N)"
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  find_window
  echo "$kind: window after $(( ($(date +%s%N) - started) / 1000000 )) ms"
  grep -q "^initial.txt not read: $reason; the settings stay empty$" "$work/program.log" ||
    fail "$kind: the trace does not say why the settings were not read"

  close_program "$window"
  [ "$status" = 0 ] || fail "$kind: exit code $status"
  cd "$work" || fail "no folder $work"
  after="$(record "$game")"
  [ "$before" = "$after" ] || fail "$kind: files changed: $(diff <(echo "$before") <(echo "$after"))"
  echo "$kind: closed with exit code 0, no file changed"
done
