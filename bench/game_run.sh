# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# shellcheck disable=SC2154  # $work, $data and $window are the sourcing script's and screen.sh's
# Sourced by the benchmarks that run the program on a virtual X display (after tests/system/screen.sh
# and start_xvfb): a scratch installation and home in $work, and a look at the game's window.
# Needs $data (the default installation) and fail().

# Copies the installation to $work/game, points HOME and the XDG folders into $work and sets
# $profile_name and $title_picture from initial.txt.
prepare_game_folder() {
  mkdir -p "$work/game" "$work/home" "$work/config/torvan" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$data/initial.txt" "$data"/*.bmp "$work/game/" || fail "cannot copy the installation from $data"
  # shellcheck disable=SC2034  # for the sourcing script
  read -r profile_name title_picture _ <"$work/game/initial.txt"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
}

# A fresh profile: sound off (on with bench_sound=1) and a high score out of reach, so no name
# entry stops the play; the zoom $bench_zoom when it is set.
write_bench_profile() {
  printf '[torvan]\nsound=%s\nhsperson=Bench\nhscore=99999999\n' "${bench_sound:-0}" >"$work/config/torvan/$profile_name"
  [ -n "${bench_zoom:-}" ] && printf 'zoom=%s\n' "$bench_zoom" >>"$work/config/torvan/$profile_name"
  return 0
}

# How the client's picture lies in a capture of $window: each pel view_factor x view_factor
# pixels, its top left corner at (view_left, view_top). Unset view_top: unzoomed at the window's
# bottom left.
view_factor=1; view_left=0; view_top=""

# Sets the view of a window that shows the picture at a zoom (full screen: the largest whole factor
# that fits below the menu bar of MENU pixels, centred).
find_view() {
  local zoom="$1" menu="${2:-}" width height
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
  width="$WIDTH"; height="$HEIGHT"
  if [ -z "$menu" ]; then
    view_factor="$zoom"; view_left=0; view_top=$((height - 416 * zoom))
  else
    local across=$((width / 420)) down=$(((height - menu) / 416))
    view_factor=$((across < down ? across : down))
    view_left=$(((width - 420 * view_factor) / 2))
    view_top=$((menu + (height - menu - 416 * view_factor) / 2))
  fi
}

# Whether $window shows the play screen: the play area's dark grey frame at (14, 100) and the
# panel's at (287, 80) (client coordinates, origin lower left).
on_play_screen() {
  local pels f="$view_factor"
  if [ -z "$view_top" ]; then
    pels="$(/usr/bin/import -window "$window" -gravity SouthWest -crop 420x416+0+0 +repage \
              -format '%[pixel:p{14,315}] %[pixel:p{287,335}]' info: 2>/dev/null)"
  else
    pels="$(/usr/bin/import -window "$window" \
              -format "%[pixel:p{$((view_left + 14 * f)),$((view_top + 315 * f))}] %[pixel:p{$((view_left + 287 * f)),$((view_top + 335 * f))}]" \
              info: 2>/dev/null)"
  fi
  [ "$pels" = "srgb(128,128,128) srgb(128,128,128)" ]
}
