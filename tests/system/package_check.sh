#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built Debian package as a player gets it: unpacked into a throw-away root, its files are in
# the games layout with a stripped program, its launcher answers --version, and on a virtual X
# display the packaged launcher, started from an unrelated folder, plays the packaged data (the
# title screen shows the packaged title picture), and --set paper plays the packaged paper set;
# Ctrl+Q ends each with exit code 0.
# Usage: package_check.sh PACKAGE.deb
set -uo pipefail
deb="$(readlink -f "$1")"
# shellcheck source=screen.sh
source "$(dirname "$0")/screen.sh"

[ -f "$deb" ] || fail "no package at $1 (scripts/package.sh builds it)"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
for path in usr/games/torvan usr/lib/games/torvan/torvan usr/share/games/torvan/initial.txt \
            usr/share/games/torvan/TORVAN.HLP usr/share/games/torvan/title.bmp usr/share/man/man6/torvan.6.gz \
            usr/share/games/torvan/sets/night/initial.txt usr/share/games/torvan/sets/night/back4.bmp \
            usr/share/games/torvan/sets/paper/initial.txt usr/share/games/torvan/sets/paper/intro5.bmp \
            usr/share/applications/test.torvan.Torvan.desktop usr/share/metainfo/test.torvan.Torvan.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/torvan.svg usr/share/doc/torvan/copyright; do
  [ -s "$root/$path" ] || fail "the package holds no /$path"
done
for size in 16 24 32 48 64 128 256 512; do
  [ -s "$root/usr/share/icons/hicolor/${size}x$size/apps/torvan.png" ] || fail "no $size pel icon"
done
readelf -S -W "$root/usr/lib/games/torvan/torvan" | grep -qE '\.(symtab|debug_info) ' && fail "the packaged program is not stripped"
depends="$(dpkg-deb -f "$deb" Depends)"
# The program loads SDL at run time, so the shared-library scan cannot name it.
for package in fonts-liberation2 fonts-ipaexfont-gothic libsdl2-2.0-0; do
  grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
echo "package holds the games layout, a stripped program and its font and SDL dependencies"

version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/torvan" --version)" || fail "--version failed"
[ "$version" = "TORVAN version $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] || fail "--version: $version"

start_xvfb
title_screen_check "$root/usr/games/torvan" "$root/usr/share/games/torvan/title.bmp" "$root/usr/share/games/torvan"
title_screen_check "$root/usr/games/torvan" "$root/usr/share/games/torvan/sets/paper/title.bmp" \
  "$root/usr/share/games/torvan/sets/paper" --set paper
