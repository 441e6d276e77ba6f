#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that are missing; quick when all are there.
#   scripts/setup-deps.sh --play   what building and playing the game needs (scripts/play.sh)
#   scripts/setup-deps.sh --web    that, and what the browser build needs (scripts/web.sh)
#   scripts/setup-deps.sh --test   all of that, and what the tests, fuzzers, benchmarks, the hall
#                                  server (its libraries come from debian/control's build
#                                  dependencies, its test's database server from the list below)
#                                  and the package build need (scripts/test.sh; the default)
# Installing needs root: it runs apt-get itself as root, through sudo when there is one, and
# otherwise stops with the command to run as root.
# Standard output gets a line per step and the progress in tenths; apt-get's own output goes to
# build/logs/setup.log (its last lines are shown when it fails), or to the file that
# TORVAN_SETUP_LOG names; TORVAN_SETUP_LOG=- sends it to standard error (scripts/test.sh keeps it so
# in its own log).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

play=(
  cmake ninja-build g++
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libsdl2-dev libsdl2-2.0-0 libgl-dev qt6-wayland
  fonts-liberation2 fonts-ipaexfont-gothic
)
# emscripten brings its clang, node and libc++; python3 serves the site.
web=(
  emscripten python3
)
test=(
  clang clang-format libclang-rt-14-dev shellcheck
  libgtest-dev libgmock-dev libbenchmark-dev qt6-qpa-plugins
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick libx11-dev tesseract-ocr tesseract-ocr-eng valgrind
  pulseaudio pulseaudio-utils sox
  desktop-file-utils appstream groff-base
  build-essential debhelper dpkg-dev fakeroot lintian
  sway wtype grim jq
  time python3 stress-ng git iproute2
  postgresql curl
)
# The package build's own build dependencies, as debian/control names them (dpkg-buildpackage
# refuses to start without any of them): "debhelper-compat (= 13)" is debhelper's.
build_depends() {
  awk '/^Build-Depends:/ {on = 1; sub(/^Build-Depends:/, "")} on && /^[A-Za-z-]+:/ && !/^Build-Depends:/ {on = 0}
       on {print}' "$here/debian/control" |
    tr ',' '\n' | sed 's/([^)]*)//; s/\[[^]]*\]//; s/^[ \t]*//; s/[ \t]*$//; s/^debhelper-compat$/debhelper/' |
    grep -v '^$'
}

case "${1:---test}" in
  --play) packages=("${play[@]}") ;;
  --web) packages=("${play[@]}" "${web[@]}") ;;
  --test)
    mapfile -t from_control < <(build_depends)
    packages=("${play[@]}" "${web[@]}" "${test[@]}" "${from_control[@]}")
    ;;
  *) echo "usage: $0 [--play | --web | --test]" >&2; exit 2 ;;
esac

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "setup: packages are missing; run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
log="${TORVAN_SETUP_LOG:-$here/build/logs/setup.log}"
if [ "$log" = - ]; then
  exec 3>&2
  shown_log=""
else
  mkdir -p "$(dirname "$log")"
  exec 3>"$log"
  shown_log=" (apt-get's output: ${log#"$here"/})"
fi
# The end of apt-get's output, when it failed and went to the log.
failed() {
  echo "set-up: $1$shown_log"
  [ "$log" != - ] && tail -n 20 "$log" | sed 's/^/  /'
  exit 1
}
echo "set-up: ${#missing[@]} packages missing: ${missing[*]}"
echo "set-up: reading the package lists (apt-get update)"
"${sudo[@]}" apt-get update >&3 2>&1 || failed "apt-get update failed"
# apt-get's lines, counted: "Get:" per file fetched, "Unpacking" and "Setting up" per package.
if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
  -o Dpkg::Progress-Fancy=0 -o Dpkg::Use-Pty=0 "${missing[@]}" 2>&1 |
  awk '{ print > "/dev/stderr" }
       /^[0-9]+ upgraded, [0-9]+ newly installed/ {
         total = $3 + $1
         printf "set-up: installing %d packages (those missing and what they need)\n", total; fflush() }
       /^Need to get / { printf "set-up: %s\n", $0; fflush() }
       function step(what, n) {
         if (total > 0 && int(10 * n / total) > shown[what]) {
           shown[what] = int(10 * n / total)
           printf "set-up: %s %d of %d\n", what, n, total; fflush()
         }
       }
       /^Get:[0-9]+ / { step("downloaded", ++fetched) }
       /^Unpacking / { step("unpacked", ++unpacked) }
       /^Setting up / { step("set up", ++configured) }' 2>&3; then
  failed "apt-get install failed"
fi
echo "set-up: done$shown_log"
