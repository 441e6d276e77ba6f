#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build tree into a staging folder (DESTDIR), checks that every file is there, and
# starts the installed launcher once on a virtual X display from an unrelated folder, with a
# fresh home: the game window must appear, show its pictures and close on request.
# Usage: install_check.sh BUILD_DIR PREFIX MANIFEST [CLOSE_WINDOW]
# MANIFEST lists the installed paths relative to PREFIX: the launcher, the program and the
# settings file first, in that order; "game" when the
# program holds the game window (its start-up traces are then checked).
set -uo pipefail
build="$1"; prefix="$2"; manifest="$3"; closer="${4:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
root="$work/stage$prefix"
missing=0
while read -r path; do
  [ -n "$path" ] || continue
  [ -s "$root/$path" ] || { echo "missing: $path"; missing=1; }
done <"$manifest"
[ "$missing" = 0 ] || fail "installed files are missing"
launcher="$root/$(head -n 1 "$manifest")"
[ -x "$launcher" ] || fail "the launcher is not executable"

mkdir -p "$work/elsewhere" "$work/home" "$work/config"
cat >"$work/run.sh" <<'SCRIPT'
#!/usr/bin/env bash
# Runs inside xvfb-run: start the game, wait for its window, close it, report its status.
launcher="$1"; closer="$2"; log="$3"
cd "$(dirname "$log")/elsewhere" || exit 90
title="$(env -u DISPLAY "$launcher" --version)" || exit 94
TORVAN_TRACE=1 QT_QPA_PLATFORM=xcb "$launcher" >"$log" 2>&1 &
game=$!
window="$(timeout 60 xdotool search --sync --name "^$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$title")\$" | head -n 1)"
if [ -z "$window" ]; then kill "$game" 2>/dev/null; echo "no window"; exit 91; fi
# The launcher has become the program, given the data folder, in the folder it was started in.
readlink "/proc/$game/exe" >"$log.exe"
readlink "/proc/$game/cwd" >"$log.cwd"
tr '\0' '\n' <"/proc/$game/cmdline" | sed -n 2p >"$log.folder"
# The title screen is composed (its picture loaded or not) once it has been painted.
for _ in $(seq 600); do grep -q "^first paint at " "$log" && break; sleep 0.1; done
grep -q "^first paint at " "$log" || { kill "$game"; echo "no first paint within 60 s"; exit 95; }
if [ -n "$closer" ]; then
  "$closer" "$window" || { kill "$game"; exit 92; }
else
  kill -TERM "$game"
fi
for _ in $(seq 600); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then kill -KILL "$game"; echo "the game did not close"; exit 93; fi
wait "$game"
status=$?
# Without the close helper the game was ended by SIGTERM.
if [ -z "$closer" ] && [ "$status" = 143 ]; then status=0; fi
exit "$status"
SCRIPT
chmod +x "$work/run.sh"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$work/run.sh" "$launcher" "$closer" "$work/game.log" \
  >"$work/run.out" 2>&1
status=$?
[ "$status" = 0 ] || fail "the installed game ended with $status: $(cat "$work/run.out") $(cat "$work/game.log" 2>/dev/null)"
want_exe="$(readlink -f "$root/$(sed -n 2p "$manifest")")"
want_folder="$(readlink -f "$(dirname "$root/$(sed -n 3p "$manifest")")")"
[ "$(cat "$work/game.log.exe")" = "$want_exe" ] || fail "the launcher ran $(cat "$work/game.log.exe"), not $want_exe"
[ "$(readlink -f "$(cat "$work/game.log.folder")")" = "$want_folder" ] ||
  fail "the launcher gave the game $(cat "$work/game.log.folder"), not $want_folder"
[ "$(cat "$work/game.log.cwd")" = "$(readlink -f "$work/elsewhere")" ] ||
  fail "the game ran in $(cat "$work/game.log.cwd"), not where it was started"
grep -q "constructer finish" "$work/game.log" || fail "no start-up trace: $(cat "$work/game.log")"
if grep -q "bmp load no good" "$work/game.log"; then
  fail "the installed game did not find its pictures: $(cat "$work/game.log")"
fi
echo "installed $(wc -l <"$manifest") files; the launcher ran the game from $work/elsewhere"
