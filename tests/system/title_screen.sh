# SPDX-License-Identifier: MIT
# Sourced after xvfb.sh, with Xvfb started. title_screen_check LAUNCHER PICTURE FOLDER [ARGUMENTS...]
# starts LAUNCHER with ARGUMENTS from an unrelated folder, waits for the game's window, checks
# that the game runs in FOLDER and that its client area shows PICTURE (the title screen: the
# picture under the game's name), then quits with Ctrl+Q and fails unless the exit code is 0.
title_screen_check() {
  local launcher="$1" picture="$2" folder="$3"; shift 3
  mkdir -p "$work/elsewhere" "$work/home" "$work/config"
  (cd "$work/elsewhere" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" exec "$launcher" "$@") \
    >"$work/program.log" 2>&1 &
  program_pid=$!
  local window
  window="$(timeout 20 xdotool search --sync --name '^TORVAN version 1\.11$' | head -n 1)"
  [ -n "$window" ] || fail "no window named 'TORVAN version 1.11' appeared: $(cat "$work/program.log")"
  local cwd
  cwd="$(readlink "/proc/$program_pid/cwd")"
  [ "$cwd" = "$(readlink -f "$folder")" ] || fail "the game runs in $cwd, not $folder"

  # The client area is the window's lowest 420 x 416 pels, under the menu bar. The game's name
  # covers some of the picture; a screen of another picture differs in nearly every pel.
  local geometry width height differing=""
  for _ in $(seq 80); do
    sleep 0.25
    geometry="$(xwininfo -id "$window")"
    width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
    height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
    [ "$width" = 420 ] && [ "$height" -gt 416 ] || continue
    /usr/bin/import -window "$window" "$work/title.png" 2>/dev/null || continue
    /usr/bin/convert "$work/title.png" -crop "420x416+0+$((height - 416))" +repage "$work/title-client.png"
    differing="$(/usr/bin/compare -metric AE "$work/title-client.png" "$picture" null: 2>&1 | awk '{printf "%d", $1}')"
    [ "$differing" -lt 8000 ] 2>/dev/null && break
  done
  [ "$differing" -lt 8000 ] 2>/dev/null ||
    fail "the title screen is not $picture (${differing:-?} of 174720 pels differ; window ${width:-?} x ${height:-?})"
  echo "title screen shows $(basename "$picture") ($differing pels under the name differ)"

  xdotool windowfocus --sync "$window" || fail "could not focus the window"
  xdotool key ctrl+q
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the game is still running after Ctrl+Q"
  local status
  wait "$program_pid"; status=$?
  program_pid=""
  [ "$status" = 0 ] || fail "exit code $status after Ctrl+Q: $(cat "$work/program.log")"
  echo "Ctrl+Q closed it with exit code 0"
}
