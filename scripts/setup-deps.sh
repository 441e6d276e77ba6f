#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that are missing; quick when all are there.
#   scripts/setup-deps.sh --play   what building and playing the game needs (scripts/play.sh)
#   scripts/setup-deps.sh --test   that, and what the tests, fuzzers, benchmarks and the package
#                                  build need (scripts/test.sh; the default)
# Installing needs root: it runs apt-get itself as root, through sudo when there is one, and
# otherwise stops with the command to run as root.
set -euo pipefail

play=(
  cmake ninja-build g++
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libsdl2-dev libsdl2-2.0-0 libgl-dev qt6-wayland
  fonts-liberation2 fonts-ipaexfont-gothic
)
test=(
  clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev qt6-qpa-plugins
  xvfb xauth xdotool x11-utils imagemagick libx11-dev tesseract-ocr tesseract-ocr-eng valgrind
  pulseaudio pulseaudio-utils sox
  desktop-file-utils appstream groff-base
  debhelper dpkg-dev fakeroot lintian
  sway wtype grim jq
)

case "${1:---test}" in
  --play) packages=("${play[@]}") ;;
  --test) packages=("${play[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [--play | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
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
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
