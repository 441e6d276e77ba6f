#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# torvan --scores prints the hall of fame without a display, and --replay N finds the game of
# that rank; the launcher hands both to the program unchanged, after the data folder.
set -u
torvan="$1"
launcher="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
hall="$work/data/torvan/hall"
fail() { echo "FAIL: $*"; exit 1; }
run() {  # arguments...: sets out, err, status
  out="$(cd "$work" && timeout 20 "$torvan" "$@" 2>"$work/err")"; status=$?
  err="$(cat "$work/err")"
}

run --scores
[ "$status" = 0 ] || fail "--scores on no hall ended with $status: $err"
[ "$out" = "Rank  Score  Level  Name  Date" ] || fail "--scores on no hall printed '$out'"
[ -z "$err" ] || fail "--scores on no hall said '$err'"
[ ! -e "$hall" ] || fail "--scores made $hall"

mkdir -p "$hall"
tab=$'\t'
cat >"$hall/hall.txt" <<TABLE
# TORVAN hall of fame 1
# score${tab}level${tab}date${tab}recording${tab}name
1260${tab}3${tab}2026-12-24 21:07${tab}a.tvr${tab}Zoë van Dam
385${tab}0${tab}2026-12-25 09:30${tab}b.tvr${tab}ALICE
TABLE
printf 'BM not a recording' >"$hall/b.tvr"
want="Rank  Score  Level  Name         Date
   1   1260      3  Zoë van Dam  2026-12-24 21:07
   2    385      0  ALICE        2026-12-25 09:30"
run --scores
[ "$status" = 0 ] && [ "$out" = "$want" ] && [ -z "$err" ] || fail "--scores ($status) printed '$out' '$err'"

# A rank plays its file, and what cannot be played is refused as a named file is.
run --replay 2
[ "$status" = 2 ] || fail "--replay 2 ended with $status"
case "$err" in *"$hall/b.tvr"*"is not a TORVAN recording"*) ;; *) fail "--replay 2 said '$err'" ;; esac
run --replay=3
[ "$status" = 2 ] && [ "$(grep -c . <<<"$err")" = 1 ] || fail "--replay=3 ended with $status: $err"
case "$err" in *"holds 2 games, none at rank 3"*) ;; *) fail "--replay=3 said '$err'" ;; esac

# A damaged table: what reads is printed, one line says the rest, and the file stays as it was.
printf 'not a game\n' >>"$hall/hall.txt"
cp "$hall/hall.txt" "$work/before"
run --scores
[ "$status" = 0 ] && [ "$out" = "$want" ] || fail "--scores on a damaged table ($status) printed '$out'"
[ "$(grep -c . <<<"$err")" = 1 ] || fail "--scores on a damaged table said '$err'"
case "$err" in *"line 5 is not a game"*) ;; *) fail "--scores on a damaged table said '$err'" ;; esac
cmp -s "$hall/hall.txt" "$work/before" || fail "--scores changed the damaged table"

# The launcher, in a tree of its own with a stand-in program that prints its arguments: it gives
# the installed data folder first and every argument as it stands, names and paths alike.
program="$(sed -n 's|^program="\$here/\(.*\)"$|\1|p' "$launcher")"
data="$(sed -n 's|^exec "\$program" "\$here/\(.*\)" "\$@"$|\1|p' "$launcher")"
[ -n "$program" ] && [ -n "$data" ] || fail "the launcher's paths were not found"
mkdir -p "$work/tree/bin" "$(dirname "$work/tree/bin/$program")" "$work/elsewhere"
cp "$launcher" "$work/tree/bin/torvan"
printf '#!/bin/sh\nprintf "%%s\\n" "$@"\n' >"$work/tree/bin/$program"
chmod +x "$work/tree/bin/torvan" "$work/tree/bin/$program"
arguments=(--replay 3 --replay=10 --replay 11 --replay=7.tvr --verify rel/a.tvr --scores)
got="$(cd "$work/elsewhere" && "$work/tree/bin/torvan" "${arguments[@]}")"
want="$(printf '%s\n' "$work/tree/bin/$data" "${arguments[@]}")"
[ "$got" = "$want" ] || fail "the launcher passed '$got'"
# A FOLDER or a --set names the data folder: the launcher adds none.
for given in "own folder" --set=paper; do
  got="$(cd "$work/elsewhere" && "$work/tree/bin/torvan" "$given" --replay 3)"
  want="$(printf '%s\n' "$given" --replay 3)"
  [ "$got" = "$want" ] || fail "the launcher passed '$got' for $given"
done
got="$(cd "$work/elsewhere" && "$work/tree/bin/torvan" --replay 3 --set paper)"
[ "$got" = "$(printf '%s\n' --replay 3 --set paper)" ] || fail "the launcher passed '$got' for --set paper"
echo ok
