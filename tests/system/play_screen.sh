# SPDX-License-Identifier: MIT
# Sourced by the checks that read the play screen from a screenshot; the sourcing script defines
# fail().

# play_pels CLIENT.png PELS: the 420 x 416 client area's pels as "x y r g b" rows in client
# coordinates, origin at the lower left.
play_pels() {
  /usr/bin/convert "$1" -depth 8 txt:- | tail -n +2 |
    sed -n 's/^\([0-9]*\),\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p' |
    awk '{print $1, 415 - $2, $3, $4, $5}' >"$2"
  [ "$(wc -l <"$2")" = $((420 * 416)) ] || fail "could not read the play screen's pels"
}

# check_frame PELS WHAT X1 Y1 X2 Y2: an outline from (x1, y1) to (x2, y2), dark grey left and top,
# white right and bottom. The two corners where a dark and a white line meet are left out.
check_frame() {
  local pels="$1" what="$2" x1="$3" y1="$4" x2="$5" y2="$6"
  local wrong
  wrong="$(awk -v x1="$x1" -v y1="$y1" -v x2="$x2" -v y2="$y2" '
    function expect(colour) {
      c = $3 "," $4 "," $5
      if (c != colour) { bad++; if (bad <= 5) printf "(%d, %d) is %s, not %s; ", $1, $2, c, colour }
    }
    ($1 == x1 && $2 == y1) || ($1 == x2 && $2 == y2) { next }
    $1 == x1 && $2 >= y1 && $2 <= y2 { expect("128,128,128"); next }
    $2 == y2 && $1 >= x1 && $1 <= x2 { expect("128,128,128"); next }
    $1 == x2 && $2 >= y1 && $2 <= y2 { expect("255,255,255"); next }
    $2 == y1 && $1 >= x1 && $1 <= x2 { expect("255,255,255"); next }
    END { if (bad) printf "%d pels wrong", bad }' "$pels")"
  [ -z "$wrong" ] || fail "$what frame: $wrong"
  echo "$what frame in place"
}

# check_play_frames PELS: the play area's and the status panel's frames.
check_play_frames() {
  check_frame "$1" "play area" 14 14 274 402
  check_frame "$1" "status panel" 287 15 405 143
}
