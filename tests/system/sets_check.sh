#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The picture sets played from the build tree on a virtual X display: `torvan --set NAME`, started
# from an unrelated folder, runs the game in the set's folder and shows that set's title picture;
# a recording named by a relative path is still found from where the program was started.
# Usage: sets_check.sh PROGRAM DATA-DIR
set -uo pipefail
program="$(readlink -f "$1")"; data="$(readlink -f "$2")"
source "$(dirname "$0")/screen.sh"

start_xvfb
for set in night paper; do
  title_screen_check "$program" "$data/sets/$set/title.bmp" "$data/sets/$set" --set "$set"
done
title_screen_check "$program" "$data/sets/paper/title.bmp" "$data/sets/paper" --set=paper

# --set starts the program again in the set's folder: a relative recording's name must not be
# looked up there. A file that is no recording is refused by name, from the folder it was given in.
mkdir -p "$work/elsewhere"
printf 'not a recording' >"$work/elsewhere/game.tvr"
(cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" --set night --verify game.tvr) \
  >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] || fail "--set night --verify game.tvr: exit $status, not 2: $(cat "$work/err")"
grep -qF "$work/elsewhere/game.tvr" "$work/err" || fail "--verify did not read $work/elsewhere/game.tvr: $(cat "$work/err")"
echo "--set plays each set's pictures from its folder; a relative recording stays where it was named"
