#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's options, answered without a display: --help and --version on standard output
# with exit 0; an unknown option, a FOLDER with --set, a second --set, --replay or --verify are
# refused in one line with exit 2; --sets lists the picture sets of the program's
# data folder, and --set refuses a name that is none of them in one line with exit 2.
# Usage: command_line_check.sh PROGRAM
set -uo pipefail
program="$(readlink -f "$1")"
fail() { echo "FAIL: $*"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No display of any kind: a program that opened a window here would fail.
run() { (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@") \
          >"$work/out" 2>"$work/err"; }

run --version; status=$?
[ "$status" = 0 ] || fail "--version: exit $status: $(cat "$work/err")"
[ "$(cat "$work/out")" = "TORVAN version 1.11" ] || fail "--version printed '$(cat "$work/out")'"
[ -s "$work/err" ] && fail "--version wrote to standard error: $(cat "$work/err")"
version="$(cat "$work/out")"

run --help; status=$?
[ "$status" = 0 ] || fail "--help: exit $status: $(cat "$work/err")"
head -n 1 "$work/out" | grep -q '^Usage: torvan \[FOLDER\]' || fail "--help printed: $(cat "$work/out")"
grep -q -- '--version' "$work/out" || fail "--help does not name --version: $(cat "$work/out")"
usage="$(cat "$work/out")"

# An unknown option, wherever it stands and whatever else is asked: one line naming it and
# --help, exit 2, and nothing else done (no hall printed, no sets listed, no usage).
for line in "--bogus" "-x" "--help=yes" "--scores --bogus" "--bogus --scores" "--version -x" "--help --bogus" \
            "--sets --nope" "FOLDER --replay last --bogus"; do
  read -r -a words <<<"$line"
  option="$(printf '%s\n' "${words[@]}" | grep -m 1 -E -- '^-(x|-bogus|-nope|-help=yes)$')"
  run "${words[@]}"; status=$?
  [ "$status" = 2 ] || fail "$line: exit $status, not 2"
  [ -s "$work/out" ] && fail "$line wrote to standard output: $(cat "$work/out")"
  [ "$(cat "$work/err")" = "torvan: unknown option $option (torvan --help lists the options)" ] ||
    fail "$line: $(cat "$work/err")"
done
# Refused command lines: one line each, exit 2, naming what is wrong.
refused() {  # expected-text arguments...
  local want="$1"; shift
  run "$@"; local status=$?
  [ "$status" = 2 ] || fail "$*: exit $status, not 2: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$* wrote to standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$*: not one line: $(cat "$work/err")"
  grep -qF -- "$want" "$work/err" || fail "$*: '$(cat "$work/err")' does not say '$want'"
}
mkdir -p "$work/mine"
refused "a FOLDER and --set go one at a time" --set night "$work/mine"
refused "a FOLDER and --set go one at a time" "$work/mine" --set night
refused "--set is given twice" --set night --set paper
refused "--set is given twice" --set=night --set paper
refused "--replay is given twice" --replay last --replay=best
refused "--verify is given twice" --verify last --verify last
refused "a FOLDER and --set go one at a time" --set night --replay last "$work/mine"
# An option after other arguments still counts.
run FOLDER --version; [ "$(cat "$work/out")" = "$version" ] || fail "FOLDER --version: $(cat "$work/out")"

run --sets; status=$?
[ "$status" = 0 ] || fail "--sets: exit $status: $(cat "$work/err")"
[ "$(cat "$work/out")" = "$(printf 'night\npaper')" ] || fail "--sets listed: $(cat "$work/out")"
[ -s "$work/err" ] && fail "--sets wrote to standard error: $(cat "$work/err")"
grep -q -- '--sets' <<<"$usage" && grep -q -- '--set NAME' <<<"$usage" || fail "--help names neither --sets nor --set"
# A name that is not one of the listed sets, with a slash, dots or none at all: refused before
# any folder is looked at, and the folder the program runs in is not left.
for name in ../x a/b unknown .. . night/ /tmp ""; do
  for form in split joined; do
    if [ "$form" = split ]; then run --set "$name"; else run "--set=$name"; fi
    status=$?
    [ "$status" = 2 ] || fail "--set '$name' ($form): exit $status, not 2"
    [ -s "$work/out" ] && fail "--set '$name' ($form) wrote to standard output: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "--set '$name' ($form): not one line: $(cat "$work/err")"
    grep -q '^torvan: no picture set "' "$work/err" || fail "--set '$name' ($form) said: $(cat "$work/err")"
  done
done
run --set; status=$?
[ "$status" = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] || fail "--set without a name: exit $status: $(cat "$work/err")"
echo "--help, --version, --sets, refused --set names and unknown options answer without a display"
