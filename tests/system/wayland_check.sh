#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program as a native Wayland client of a headless sway: Enter on the title, Enter on
# the level intro, space to launch and a held Left, typed with wtype; the play screen read back
# with grim (its frames, and the paddle gone from where it stood); closed through the compositor
# (swaymsg kill) with exit code 0. Run as root, sway and the game run as a throw-away user.
# Usage: wayland_check.sh PROGRAM DATA-FOLDER
set -uo pipefail
program="$(readlink -f "$1")"; data="$2"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"
user=""; sway_pid=""; game_pid=""
more_cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "$user" ] && userdel "$user" 2>/dev/null
}
fail() {
  echo "FAIL: $*"
  for log in sway game; do [ -s "$work/$log.log" ] && { echo "--- $log output"; tail -n 30 "$work/$log.log"; }; done
  exit 1
}

# sway will not run as root; a user of its own, with its own runtime folder. The user may not
# reach the checkout (a clone under /root or in a mktemp -d folder, both mode 0700): it gets
# copies of the program and the installation in this folder of its own.
runtime="$work/runtime"
mkdir -p "$runtime" "$work/home" "$work/game" "$work/shots" "$work/bin"
cp "$data/initial.txt" "$data"/*.bmp "$data/TORVAN.HLP" "$work/game/" || fail "no default installation in $data"
cp "$program" "$work/bin/torvan" && chmod 755 "$work/bin/torvan" || fail "could not copy $program"
program="$work/bin/torvan"
chmod 755 "$work/bin"
# So are a sanitizer build's suppression files, which it reads at start.
readable_options() {
  local item out="" items
  IFS=: read -ra items <<<"$1"
  for item in "${items[@]}"; do
    if [ "${item#suppressions=}" != "$item" ]; then
      cp "${item#suppressions=}" "$work/bin/" && chmod 644 "$work/bin/$(basename "${item#suppressions=}")" ||
        fail "could not copy ${item#suppressions=}"
      item="suppressions=$work/bin/$(basename "${item#suppressions=}")"
    fi
    out="${out:+$out:}$item"
  done
  echo "$out"
}
# Every wtype run adds a virtual keyboard and removes it again, which Qt reports as the program
# losing the focus to another, as for another program's window; with the automatic pause on,
# play would stop at the first key.
mkdir -p "$work/home/config/torvan"
read -r profile_name _ <"$work/game/initial.txt"
printf '[torvan]\nsound=0\nautopause=0\n' >"$work/home/config/torvan/$profile_name"
chmod 700 "$runtime"
chmod 755 "$work"
if [ "$(id -u)" = 0 ]; then
  # The pid alone may be taken: a user of a run whose programs are still running stays.
  user="torvan-wl-$$-$RANDOM"
  useradd -M -d "$work/home" -s /bin/sh "$user" || fail "could not add a user"
  chown -R "$user" "$runtime" "$work/home" "$work/game" "$work/shots"
  run_as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups)
else
  run_as=()
fi
# Started in the background as "${run_as[@]}" ... &, never through this function: $! is then the
# program itself (setpriv and env exec it), which the clean-up can end.
as_user() { "${run_as[@]}" "$@"; }
# A sanitizer build's options go along; the rest of the environment stays out.
base=(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$runtime"
      ASAN_OPTIONS="$(readable_options "${ASAN_OPTIONS:-}")" LSAN_OPTIONS="$(readable_options "${LSAN_OPTIONS:-}")"
      UBSAN_OPTIONS="$(readable_options "${UBSAN_OPTIONS:-}")")
printf 'output HEADLESS-1 resolution 1024x768\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
"${run_as[@]}" "${base[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
socket=""; ipc=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  socket=""
  for candidate in "$runtime"/wayland-*; do
    case "$candidate" in *.lock | *"/wayland-*") ;; *) socket="$(basename "$candidate")"; break ;; esac
  done
  ipc="$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)"
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || fail "sway did not start"
  sleep 0.1
done
[ -n "$socket" ] && [ -n "$ipc" ] || fail "sway made no Wayland socket"
session=("${base[@]}" WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc")

# In a sanitizer build the Wayland client stack leaves 128 bytes from a module unloaded at exit,
# which no suppression can name: leaks are checked by the other tests, not this one.
asan_options="$(readable_options "${ASAN_OPTIONS:-}")"
"${run_as[@]}" "${session[@]}" ASAN_OPTIONS="${asan_options:+$asan_options:}detect_leaks=0" \
  QT_QPA_PLATFORM=wayland XDG_CONFIG_HOME="$work/home/config" \
  sh -c 'cd "$1" && exec "$2"' _ "$work/game" "$program" >"$work/game.log" 2>&1 &
game_pid=$!

# The game's window, a floating one (its size is fixed): where its 420 x 416 client area lies,
# under the menu bar at the bottom of the window's content.
client_region() {
  as_user "${session[@]}" swaymsg -t get_tree 2>/dev/null | jq -r '
    .. | objects | select(.app_id? == "test.torvan.Torvan") |
    "\(.rect.x + .window_rect.x),\(.rect.y + .window_rect.y + .window_rect.height - 416) \(.window_rect.width)x416"' |
    head -n 1
}

shot() { as_user "${session[@]}" grim -g "$region" "$work/shots/$1.png" || fail "grim failed"; }
differing() { /usr/bin/compare -metric AE "$work/shots/$1.png" "$work/shots/$2.png" null: 2>&1 | awk '{printf "%d", $1}'; }

# The window appears before its first paint fits it around the client (the menu bar comes with
# it): the region counts once the title screen shows in it, the title picture under the game's
# name (which covers some of it).
read -r _ title_picture _ <"$work/game/initial.txt"
/usr/bin/convert "$work/game/$title_picture" "$work/shots/picture.png" || fail "cannot read $title_picture"
region=""; away=""; deadline=$((SECONDS + patience))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window appeared"
  region="$(client_region)"
  if [ "${region##* }" = 420x416 ] && shot title; then
    away="$(differing picture title)"
    [ "$away" -lt 8000 ] 2>/dev/null && break
  fi
  sleep 0.2
done
[ "$away" -lt 8000 ] 2>/dev/null ||
  fail "no title screen in a 420 x 416 client of test.torvan.Torvan within $patience s (region ${region:-none}, ${away:-?} pels from the title picture)"
echo "native Wayland window test.torvan.Torvan, client area at $region"

# Each wtype run brings a new keyboard and keymap, whose first key is lost: Shift goes first, and
# the keys follow 0.3 s later, for a loaded client to take the keymap in (the protocol tells the
# sender nothing of that).
type_keys() { as_user "${session[@]}" wtype -k Shift_L -s 300 "$@" || fail "wtype $*"; }
# Polls until the client area differs from an earlier shot in more than LEAST pels. A key that
# changed nothing in 3 s is typed once more: a loaded machine can lose it with the new keymap.
wait_for_change() {
  local before="$1" name="$2" least="$3" what="$4" changed="" retyped="" deadline=$((SECONDS + patience))
  shift 4
  local retype=$((SECONDS + 3))
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
    shot "$name"
    changed="$(differing "$before" "$name")"
    [ "$changed" -gt "$least" ] 2>/dev/null && { echo "$what: $changed pels changed"; return 0; }
    [ -z "$retyped" ] && [ "$SECONDS" -ge "$retype" ] && [ $# -gt 0 ] && { type_keys "$@"; retyped=1; }
  done
  fail "$what: the screen did not change enough within $patience s (${changed:-?} pels)"
}

type_keys -k Return
wait_for_change title intro 100000 "Enter on the title" -k Return
type_keys -k Return
wait_for_change intro start 100000 "Enter on the level intro" -k Return
type_keys -k space
wait_for_change start launched 20 "space on the level start" -k space
shot before-left
# The paddle's band at the bottom of the play area: a paddle that moved changes far more pels
# than the small ball can. A hold that moved nothing at all is held once more, as a key above.
band() { /usr/bin/convert "$work/shots/$1.png" -crop 259x40+15+361 +repage "$work/shots/$1-band.png"; }
band before-left
for _ in 1 2; do
  type_keys -P Left -s 1500 -p Left
  shot play
  band play
  moved="$(differing before-left-band play-band)"
  [ "$moved" -gt 500 ] 2>/dev/null && break
done
play_pels "$work/shots/play.png" "$work/play.pels"
check_play_frames "$work/play.pels"
[ "$moved" -gt 500 ] 2>/dev/null || fail "the held Left did not move the paddle ($moved pels changed in its band)"
echo "held Left moved the paddle: $moved pels of its band changed"

as_user "${session[@]}" swaymsg '[app_id="test.torvan.Torvan"] kill' >/dev/null || fail "swaymsg kill failed"
deadline=$((SECONDS + patience))
while kill -0 "$game_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "the game is still running after the compositor closed it"
wait "$game_pid"; status=$?
game_pid=""
[ "$status" = 0 ] || fail "exit code $status"
echo "closed by the compositor with exit code 0"
