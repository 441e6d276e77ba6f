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

# The server's package beside it: its files, its unit as systemd reads it, and the unit's
# ExecStart line run as the unit runs it (an unprivileged user, a clean environment, its state
# folder its own), to which the packaged torvan --share sends a genuine game that the packaged
# verifier replays.
hall_deb="$(dirname "$deb")/torvan-hall_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb"
[ -f "$hall_deb" ] || fail "no server package at $hall_deb"
dpkg-deb -x "$hall_deb" "$root" || fail "dpkg-deb -x $hall_deb failed"
unit="$root/lib/systemd/system/torvan-hall.service"
for path in usr/sbin/torvan-hall usr/lib/torvan-hall/torvan-hall-verify usr/share/man/man8/torvan-hall.8.gz \
            lib/systemd/system/torvan-hall.service usr/share/doc/torvan-hall/copyright; do
  [ -s "$root/$path" ] || fail "the server package holds no /$path"
done
grep -q "torvan (= $(dpkg-deb -f "$deb" Version))" <<<"$(dpkg-deb -f "$hall_deb" Depends)" ||
  fail "the server package does not depend on this torvan"
for setting in DynamicUser=yes StateDirectory=torvan-hall ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes; do
  grep -qx "$setting" "$unit" || fail "the unit has no $setting"
done
if command -v systemd-analyze >/dev/null; then
  # Read with the packaged program where the unit names the installed one.
  sed "s|/usr/sbin/torvan-hall|$root/usr/sbin/torvan-hall|" "$unit" >"$work/torvan-hall.service"
  said="$(systemd-analyze verify --man=no "$work/torvan-hall.service" 2>&1)" || fail "systemd-analyze verify: $said"
  [ -z "$said" ] || fail "systemd-analyze verify: $said"
  echo "systemd-analyze verify reads the unit without a complaint"
fi
exec_start="$(sed -n 's/^ExecStart=//p' "$unit")"
options="$(sed -n 's/^Environment="TORVAN_HALL_OPTIONS=\(.*\)"$/\1/p' "$unit")"
[ "$options" = "--listen 127.0.0.1:8080" ] || fail "the unit's default options: $options"
# Port 0 for 8080, which something else on this machine may hold; the state folder made as
# StateDirectory makes it, for a user of no other rights.
state="$work/var/lib/torvan-hall"
mkdir -p "$state"
chmod 755 "$work" "$work/var" "$work/var/lib"
read -r -a command <<<"${exec_start//\$TORVAN_HALL_OPTIONS/--listen 127.0.0.1:0}"
command[0]="$root${command[0]}"
command=("${command[@]//\/var\/lib\/torvan-hall/$state}")
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$state"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs)
fi
"${as_user[@]}" env -i PATH=/usr/bin:/bin "${command[@]}" >"$work/hall.out" 2>"$work/hall.err" &
hall_pid=$!
more_cleanup() { kill "$hall_pid" 2>/dev/null; }
for _ in $(seq 600); do grep -q "serving" "$work/hall.out" && break; sleep 0.1; done
port="$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/hall.out")"
[ -n "$port" ] || fail "the unit's command did not start: $(cat "$work/hall.err")"
# The packaged game shares a genuine game with it.
answer="$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  "$root/usr/games/torvan" --share "$(dirname "$0")/../fixtures/replays/given-up.tvr" --to "http://127.0.0.1:$port" 2>&1)" ||
  fail "torvan --share to the packaged server: $answer"
grep -q "at rank 1: score 136, level 1\.$" <<<"$answer" || fail "the packaged server did not enter a genuine game: $answer"
[ -s "$state/hall.sqlite" ] || fail "the hall is not in the state folder"
echo "the unit's command, run as nobody, serves on 127.0.0.1; the packaged torvan --share: $answer"
