#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's options, answered without a display: --help and --version on standard output
# with exit 0; an unknown option gives the usage on standard error and exit 2.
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

for option in --bogus -x --help=yes; do
  run "$option"; status=$?
  [ "$status" = 2 ] || fail "$option: exit $status, not 2"
  [ -s "$work/out" ] && fail "$option wrote to standard output: $(cat "$work/out")"
  [ "$(head -n 1 "$work/err")" = "torvan: unknown option $option" ] || fail "$option: $(cat "$work/err")"
  [ "$(tail -n +2 "$work/err")" = "$usage" ] || fail "$option: the usage on standard error differs: $(cat "$work/err")"
done
# An option after other arguments still counts.
run FOLDER --version; [ "$(cat "$work/out")" = "$version" ] || fail "FOLDER --version: $(cat "$work/out")"
echo "--help, --version and unknown options answer without a display"
