#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes PNG screenshots of every screen of the real program on a virtual X display.
#
# Usage: scripts/screenshots.sh [--docs] [BUILD-DIR [OUT-DIR]]
#   --docs     also refresh the README's pictures, docs/title.png, docs/play.png and the sets'
#              docs/NAME-title.png and docs/NAME-play.png
#   BUILD-DIR  a build tree of this repository (default build/normal); built first when it lacks
#              the tour driver or the installation data
#   OUT-DIR    where the PNGs go (default BUILD-DIR/screenshots)
#
# tools/screen_tour runs the game's own window with the real window services under Xvfb (xcb, not
# offscreen), in the build tree's default installation (share/torvan) and with an empty profile.
# It reaches each screen through the game's operations and queued messages and stops at each one
# until this script has grabbed it from the X server with ImageMagick's `import -window`, so the
# pictures are what X shows. Each is cropped to the 420 x 416 client area, so that the menu bar's
# height, which differs between window systems and fonts, changes no picture.
#
# Pictures: title, intro-0 .. intro-5, play-0 .. play-4 (ball in play, after a fixed number of
# timer ticks, so they are the same on every run), ending (score at most 200: score lines),
# name-entry, name-entry-typed, ending-new-holder, high-score (the give-up screen). The same tour
# then runs in each other picture set's folder (share/torvan/sets/NAME) into OUT-DIR/sets/NAME.
# With --docs, title.png and play-0.png are also copied to docs/title.png and docs/play.png for
# the README, and each set's to docs/NAME-title.png and docs/NAME-play.png;
# without it the tour writes nothing outside the build tree (fonts differ between machines, and
# a tracked file rewritten by a look at the screens is a change nobody asked for).
# A PNG uses an 8-bit palette only when that changes no pel; otherwise it keeps 24-bit colour.
# TORVAN_SHOT_TICKS: timer ticks each level runs after the launch before its picture (default 40).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
docs=""
[ "${1:-}" = --docs ] && { docs=1; shift; }
build="$(realpath -m "${1:-$here/build/normal}")"
out="$(realpath -m "${2:-$build/screenshots}")"
ticks="${TORVAN_SHOT_TICKS:-40}"

fail() { echo "screenshots: $*" >&2; exit 1; }

# Once: build what is missing, then start again on a display of our own.
if [ -z "${TORVAN_SHOTS_ON_DISPLAY:-}" ]; then
  source "$here/bench/needs.sh"
  needs xvfb-run xdotool /usr/bin/import /usr/bin/convert /usr/bin/identify /usr/bin/compare
  if [ ! -x "$build/tools/screen_tour" ] || [ ! -f "$build/share/torvan/initial.txt" ]; then
    "$here/scripts/build.sh" "$build"
  else
    cmake --build "$build" --target screen_tour torvan torvan_data >/dev/null
  fi
  mkdir -p "$out"
  TORVAN_SHOTS_ON_DISPLAY=1 TORVAN_SHOTS_DOCS="$docs" exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$build" "$out"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config"  # an empty profile: the high score starts at the floor
export XDG_DATA_HOME="$work/data"  # the recordings of these games stay out of the user's folder
unset TORVAN_TRACE

# The ImageMagick programs proper: /usr/local/bin holds stand-ins.
keep() {
  local raw="$1" target="$2" colours
  colours="$(/usr/bin/identify -format '%k' "$raw")"
  local differing=1
  if [ "$colours" -le 256 ]; then
    /usr/bin/convert "$raw" -strip -define png:exclude-chunks=date,time "PNG8:$target"
    differing="$(/usr/bin/compare -metric AE "$raw" "$target" null: 2>&1 || true)"
  fi
  # A palette that changed any pel is not kept.
  if [ "$differing" != 0 ]; then
    /usr/bin/convert "$raw" -strip -define png:exclude-chunks=date,time "PNG24:$target"
  fi
  echo "$(basename "$target"): $(/usr/bin/identify -format '%wx%h' "$target"), $colours colours"
}

# tour FOLDER OUT: the whole tour in FOLDER (a set's initial.txt and pictures), its PNGs into OUT.
tour() {
  local folder="$1" into="$2"
  mkdir -p "$into"
  cd "$folder"
  coproc TOUR { exec timeout 120 "$build/tools/screen_tour" "$ticks" 2>"$work/tour.log"; }
  local tour_pid=$TOUR_PID
  exec {from_tour}<&"${TOUR[0]}" {to_tour}>&"${TOUR[1]}"

  local checked="" line name window x y width height title named
  count=0
  while IFS= read -r -t 30 line <&"$from_tour"; do
    case "$line" in
      note\ *) echo "$line" ;;
      shot\ *)
        read -r _ name window x y width height <<<"$line"
        if [ -z "$checked" ]; then
          # The window the driver names is the program's window as X knows it.
          title="$("$build/torvan" --version)"
          named="$(timeout 60 xdotool search --sync --name "^$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<<"$title")\$")"
          grep -qx "$window" <<<"$named" || fail "window $window is not the one named '$title' ($named)"
          checked=1
        fi
        [ "$width" = 420 ] && [ "$height" = 416 ] || fail "$name: the client area is $width x $height pels, not 420 x 416"
        /usr/bin/import -window "$window" "$work/raw.png" || fail "$name: import failed"
        /usr/bin/convert "$work/raw.png" -crop "${width}x${height}+${x}+${y}" +repage "$work/crop.png"
        keep "$work/crop.png" "$into/$name.png"
        count=$((count + 1))
        echo next >&"$to_tour"
        ;;
      *) echo "tour: $line" ;;
    esac
  done
  exec {to_tour}>&- {from_tour}<&-
  wait "$tour_pid" || fail "the tour ended with status $?: $(cat "$work/tour.log")"
  [ "$count" = 17 ] || fail "took $count pictures, not 17: $(cat "$work/tour.log")"
}

tour "$build/share/torvan" "$out"
total=$count
# Each other picture set: the same tour in its folder, with a profile of its own so that it
# starts from the same empty high score. The help library is not in a set's folder, and the tour
# driver does not lie where the program would find it from its own place: $HELP names it.
for folder in "$build"/share/torvan/sets/*/; do
  set="$(basename "$folder")"
  export XDG_CONFIG_HOME="$work/config-$set" XDG_DATA_HOME="$work/data-$set" HELP="$build/share/torvan"
  echo "set $set"
  tour "$folder" "$out/sets/$set"
  total=$((total + count))
done
count=$total

if [ -n "${TORVAN_SHOTS_DOCS:-}" ]; then
  mkdir -p "$here/docs"
  cp "$out/title.png" "$here/docs/title.png"
  cp "$out/play-0.png" "$here/docs/play.png"
  for folder in "$out"/sets/*/; do
    set="$(basename "$folder")"
    cp "$folder/title.png" "$here/docs/$set-title.png"
    cp "$folder/play-0.png" "$here/docs/$set-play.png"
  done
  echo "$count pictures in $out; docs/title.png, docs/play.png and each set's docs/SET-title.png and docs/SET-play.png updated"
else
  echo "$count pictures in $out"
fi
