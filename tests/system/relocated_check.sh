#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build tree installed, stripped, under another prefix than the configured one, as a player
# meets it: the program is stripped; the launcher answers --version without a display; the
# program started directly from its own folder finds its help library from its own place (no
# error box); on a virtual X display the launcher plays the installed data without a FOLDER and
# a player's own initial.txt and title picture with one, and Ctrl+Q ends it with exit code 0. The
# launcher on a FOLDER that is none says so in one line with exit 2; on a folder without
# initial.txt the game plays gradients and one line says that the folder has none. The
# installed picture sets: --sets lists them through the launcher, --set plays one from the moved
# data folder, and a FOLDER with --set is refused in one line with exit 2.
# Usage: relocated_check.sh BUILD-DIR BINDIR PROGRAMDIR DATADIR   (the three relative to the prefix)
set -uo pipefail
build="$1"; bindir="$2"; programdir="$3"; datadir="$4"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

root="$work/moved"
cmake --install "$build" --prefix "$root" --strip >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
launcher="$root/$bindir/torvan"
program="$root/$programdir/torvan"
data="$root/$datadir"
[ -x "$launcher" ] && [ -x "$program" ] && [ -s "$data/initial.txt" ] || fail "the installation is incomplete: $(find "$root" -type f)"
sections="$(readelf -S -W "$program")"
grep -qE '\.(symtab|debug_info) ' <<<"$sections" && fail "the installed program is not stripped"
echo "installed program is stripped"

version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" --version)" || fail "launcher --version failed"
[ "$version" = "$(env -u DISPLAY -u WAYLAND_DISPLAY "$build/torvan" --version)" ] || fail "launcher --version: $version"
echo "launcher --version: $version"

# Started by hand in its own folder, with no HELP and nothing in that folder.
mkdir -p "$work/home" "$work/config"
(cd "$(dirname "$program")" && exec env -u HELP HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
   TORVAN_TRACE=1 QT_QPA_PLATFORM=offscreen ./torvan) >"$work/direct.log" 2>&1 &
program_pid=$!
found=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  found="$(sed -n 's/^help: help library \(.*\)$/\1/p' "$work/direct.log" | head -n 1)"
  [ -n "$found" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; program_pid=""
[ -n "$found" ] || fail "no help library opened: $(cat "$work/direct.log")"
case "$found" in *" not found") fail "the program did not find its help library: $found" ;; esac
[ "$(readlink -f "$found")" = "$(readlink -f "$data/TORVAN.HLP")" ] || fail "the program opened $found, not the moved $data/TORVAN.HLP"
echo "program started in its folder opened $found"

start_xvfb
title_screen_check "$launcher" "$data/title.bmp" "$data"

sets="$(env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" --sets)" || fail "launcher --sets failed"
[ "$sets" = "$(printf 'night\npaper')" ] || fail "launcher --sets listed: $sets"
title_screen_check "$launcher" "$data/sets/night/title.bmp" "$data/sets/night" --set night
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" "$data" --set paper) >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] && [ "$(cat "$work/err")" = "torvan: a FOLDER and --set go one at a time" ] ||
  fail "launcher FOLDER --set: exit $status: $(cat "$work/err")"
echo "launcher --sets lists the moved sets, --set night plays its folder, FOLDER with --set is refused"

# A player's folder: the default settings but a title picture of its own.
own="$work/own pictures"
mkdir -p "$own"
cp "$data"/*.bmp "$own/"
sed 's/title\.bmp/my-title.png/' "$data/initial.txt" >"$own/initial.txt"
/usr/bin/convert -size 420x416 gradient:'#204080-#e0c040' -depth 8 -strip "PNG24:$own/my-title.png"
title_screen_check "$launcher" "$own/my-title.png" "$own" "$own"

# A FOLDER that is none: one line, exit 2, no window.
for missing in "$work/no such folder" "$work/install.log"; do
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" "$missing") >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" = 2 ] || fail "launcher on $missing: exit $status, not 2: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "torvan: no such folder: $missing" ] || fail "launcher on $missing said: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "launcher on $missing wrote to standard output: $(cat "$work/out")"
done
echo "launcher on a missing folder or a file: 'torvan: no such folder: ...', exit 2"

# A folder without initial.txt: the game plays gradients, and one line says why.
empty="$work/empty folder"
mkdir -p "$empty"
(cd "$work/elsewhere" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" exec "$launcher" "$empty") \
  >"$work/program.log" 2>&1 &
program_pid=$!
find_window
wait_for_client gradient
# The title's gradient is none of the installed title picture.
"$convert" "$data/title.bmp" "$work/installed-client.png"
other="$(differing installed gradient)"
[ "$other" -gt 100000 ] || fail "the title screen without initial.txt is the installed picture ($other pels differ)"
lines="$(grep -c '^torvan: ' "$work/program.log")"
grep -qxF "torvan: $empty has no initial.txt" "$work/program.log" && [ "$lines" = 1 ] ||
  fail "the launcher's line on a folder without initial.txt: $(cat "$work/program.log")"
xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key ctrl+q
wait_for_exit "Ctrl+Q"
[ "$status" = 0 ] || fail "exit code $status after Ctrl+Q in a folder without initial.txt"
echo "a folder without initial.txt: gradients ($other pels apart from the title picture), one line: $(grep '^torvan: ' "$work/program.log")"
