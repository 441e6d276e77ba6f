#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the program with no display it can reach, and checks that it ends with status 1 and one
# line on standard error that names what is missing; with the offscreen platform it still runs.
# Usage: no_display_check.sh PROGRAM
set -uo pipefail
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display number far above the ones Xvfb hands out, with nothing listening.
absent=4711
while [ -e "/tmp/.X11-unix/X$absent" ]; do absent=$((absent + 1)); done
mkdir -m 700 "$work/runtime"

cd "$work" || exit 1
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset TORVAN_TRACE

# name | environment (VAR=value or -VAR to unset) | what the line must say
cases=(
  "nothing set|-DISPLAY -WAYLAND_DISPLAY -QT_QPA_PLATFORM|neither DISPLAY nor WAYLAND_DISPLAY is set"
  "no X server|DISPLAY=:$absent -WAYLAND_DISPLAY -QT_QPA_PLATFORM|DISPLAY=:$absent"
  "no Wayland server|-DISPLAY WAYLAND_DISPLAY=torvan-none -QT_QPA_PLATFORM|WAYLAND_DISPLAY=torvan-none"
  "unknown platform|DISPLAY=:$absent QT_QPA_PLATFORM=torvan-none|\"torvan-none\" named by QT_QPA_PLATFORM"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name settings expected <<<"$entry"
  unsets=(); sets=()
  for setting in $settings; do
    if [ "${setting#-}" != "$setting" ]; then unsets+=(-u "${setting#-}"); else sets+=("$setting"); fi
  done
  env "${unsets[@]}" "${sets[@]}" timeout 30 "$program" >"$work/out" 2>"$work/err"
  status=$?
  lines="$(wc -l <"$work/err")"
  [ "$status" = 1 ] || fail "$name: exit status $status, not 1; stderr: $(cat "$work/err")"
  [ "$lines" = 1 ] || fail "$name: $lines lines on standard error, not 1: $(cat "$work/err")"
  grep -q "^torvan: cannot open a display: .*$expected" "$work/err" ||
    fail "$name: the line does not say '$expected': $(cat "$work/err")"
done

# The offscreen platform needs no display: the program keeps running until it is stopped.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 3 "$program" >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 124 ] || fail "offscreen: ended by itself with status $status: $(cat "$work/err")"
grep -q "cannot open a display" "$work/err" && fail "offscreen: $(cat "$work/err")"

[ "$failures" = 0 ] && echo "PASS"
exit $((failures != 0))
