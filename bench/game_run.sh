# SPDX-License-Identifier: MIT
# Sourced by the benchmarks that run the program on a virtual X display (after tests/system/xvfb.sh
# and start_xvfb): a scratch installation and home in $work, and a look at the game's window.
# Needs $data (the default installation) and fail().

# Copies the installation to $work/game, points HOME and the XDG folders into $work and sets
# $profile_name and $title_picture from initial.txt.
prepare_game_folder() {
  mkdir -p "$work/game" "$work/home" "$work/config/torvan" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$data/initial.txt" "$data"/*.bmp "$work/game/" || fail "cannot copy the installation from $data"
  read -r profile_name title_picture _ <"$work/game/initial.txt"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
}

# A fresh profile: sound off and a high score out of reach, so no name entry stops the play.
write_bench_profile() {
  printf '[torvan]\nsound=0\nhsperson=Bench\nhscore=99999999\n' >"$work/config/torvan/$profile_name"
}

# Whether $window shows the play screen: the play area's dark grey frame at (14, 100) and the
# panel's at (287, 80) (client coordinates, origin lower left).
on_play_screen() {
  local pels
  pels="$(/usr/bin/import -window "$window" -gravity SouthWest -crop 420x416+0+0 +repage \
            -format '%[pixel:p{14,315}] %[pixel:p{287,335}]' info: 2>/dev/null)"
  [ "$pels" = "srgb(128,128,128) srgb(128,128,128)" ]
}
