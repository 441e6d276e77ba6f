#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# torvan --replay (and --verify) refuses what it cannot play with one line naming why, before any
# window opens: a file that is no recording, a rank that is none, a hall that cannot be read.
set -u
torvan="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*"; exit 1; }
check() {  # expected-message arguments...
  local want="$1"; shift
  local out status
  out="$(cd "$work" && timeout 20 "$torvan" "$@" 2>&1 >/dev/null)"; status=$?
  [ "$status" = 2 ] || fail "$* ended with $status: $out"
  [ "$(printf '%s\n' "$out" | grep -c .)" = 1 ] || fail "$*: more than one line: $out"
  case "$out" in *"$want"*) ;; *) fail "$*: '$out' does not say '$want'";; esac
}
printf 'BM not a recording' > "$work/picture.tvr"
printf 'TORVANRP\001\000' > "$work/cut.tvr"
printf 'TORVANRP\007\000\000\000\000\000\000\000\000\000\000\000' > "$work/v7.tvr"
check "is not a TORVAN recording" --replay "$work/picture.tvr"
check "is cut short" --replay="$work/cut.tvr"
check "format version 7" --replay "$work/v7.tvr"
check "$work/data/torvan/replays/last.tvr: No such file" --replay last
check "--replay needs" --replay
check "--verify needs" --verify=
check "--replay and --verify go one at a time" --replay "$work/picture.tvr" --verify last
# A bare number is a rank of the hall: outside 1 to 10 it says so, and names the file's form.
for rank in 0 11 99; do
  check "ranks 1 to 10, and $rank is none of them (./$rank names a file" --replay "$rank"
  check "ranks 1 to 10, and $rank is none of them" --verify="$rank"
done
# A hall that cannot be read says so, not that it holds no games.
mkdir -p "$work/data/torvan/hall"
printf 'scribbled over\n' >"$work/data/torvan/hall/hall.txt"
check "hall.txt) cannot be read" --replay 1
# A file name's newline and control bytes come back escaped, on one line.
check 'cannot read '"$work"'/a\nb\x01c.tvr' --replay "$work/a"$'\n'"b"$'\001'"c.tvr"
printf 'BM' >"$work/x"$'\n'"y.tvr"
check "$work/x\\ny.tvr is not a TORVAN recording" --verify "$work/x"$'\n'"y.tvr"
check "--share goes without --replay or --verify" --share "$work/picture.tvr" --verify last
check "--share needs" --share
check "--to needs a hall server's address" --share last --to
check "--to goes with --share" --to http://127.0.0.1:1
check "is not a TORVAN recording" --share "$work/picture.tvr" --to http://127.0.0.1:1
echo ok
