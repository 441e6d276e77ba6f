#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz tree with clang and runs each fuzz target for a bounded time on its seeds; fails on
# any finding (the input is kept under the tree's findings/ folder).
#   scripts/fuzz.sh              60 s for the picture target, 15 s for each text target, in build/fuzz
#   scripts/fuzz.sh --verbose    the build's and libFuzzer's whole output on standard output too
#   TORVAN_FUZZ_SECONDS=10 TORVAN_FUZZ_TEXT_SECONDS=5 TORVAN_FUZZ_DIR=build/mine scripts/fuzz.sh
# Prints a line per target (inputs run, findings) and a summary; the whole output goes to fuzz.log
# in the fuzz tree: for each target a line "== fuzzing TARGET for Ns", then libFuzzer's own lines
# with its final statistics.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
verbose=""
case "${1:-}" in
  --verbose | -v) verbose=1 ;;
  "") ;;
  *) echo "usage: $0 [--verbose]" >&2; exit 2 ;;
esac
dir="${TORVAN_FUZZ_DIR:-$here/build/fuzz}"
seconds="${TORVAN_FUZZ_SECONDS:-60}"
# The text readers are small and fast; a shorter run each keeps the stage under two minutes.
text_seconds="${TORVAN_FUZZ_TEXT_SECONDS:-15}"
source "$here/bench/needs.sh"
needs clang++ cmake

mkdir -p "$dir"
log="$dir/fuzz.log"
: >"$log"
# Everything to the log, and with --verbose to standard output as well.
logged() {
  if [ -n "$verbose" ]; then "$@" 2>&1 | tee -a "$log"; else "$@" >>"$log" 2>&1; fi
}

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
printf '%-28s' "build (${dir#"$here"/})"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  configure=(cmake -S "$here" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DTORVAN_FUZZ=ON -DTORVAN_TESTS=OFF -DTORVAN_BENCH=OFF)
else
  configure=(cmake -S "$here" -B "$dir")
fi
# Only the fuzz targets and what they link, so unrelated folders cannot hold the run up.
if ! CXX=clang++ logged "${configure[@]}" ||
   ! logged cmake --build "$dir" --parallel "$(nproc)" --target image_fuzzer profile_fuzzer help_fuzzer \
     settings_fuzzer replay_fuzzer; then
  echo "FAILED (log: ${log#"$here"/})"
  tail -n 40 "$log"
  exit 1
fi
echo "ok"

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Damaged pictures make Qt's readers warn on every input.
export QT_LOGGING_RULES="*.debug=false;*.warning=false"
unset QT_QPA_PLATFORM

targets=0
problems=0
run() {
  local target="$1" seconds="$2"; shift 2
  local corpus="$dir/fuzz-corpus/$target" findings="$dir/findings/$target" out="$dir/$target.out"
  mkdir -p "$corpus" "$findings"
  # libFuzzer takes folders only; a single seed file goes into the working corpus.
  local seeds=() seed
  for seed in "$@"; do
    if [ -f "$seed" ]; then cp "$seed" "$corpus/"; else seeds+=("$seed"); fi
  done
  printf '%-28s' "$target (${seconds} s)"
  echo "== fuzzing $target for ${seconds}s" >>"$log"
  [ -n "$verbose" ] && echo && echo "== fuzzing $target for ${seconds}s"
  # libpng reports damaged files on standard error whatever Qt's logging rules say.
  set +e
  "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" 2>&1 | grep -v '^libpng ' >"$out"
  local status="${PIPESTATUS[0]}"
  set -e
  cat "$out" >>"$log"
  [ -n "$verbose" ] && cat "$out"
  local inputs kept
  inputs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -n 1)"
  kept="$(find "$findings" -type f | wc -l)"
  targets=$((targets + 1))
  if [ "$status" -ne 0 ]; then
    problems=$((problems + 1))
    echo "== $target found a problem (exit $status); the input is in $findings/" >>"$log"
    echo "PROBLEM (exit $status; ${inputs:-?} inputs; the input is in ${findings#"$here"/}/)"
  else
    echo "ok (${inputs:-?} inputs, $kept findings)"
  fi
  rm -f "$out"
}

images="$here/tests/fixtures/images"
run image_fuzzer "$seconds" "$images/valid" "$images/malformed"
run profile_fuzzer "$text_seconds" "$here/tests/fixtures/profile"
run help_fuzzer "$text_seconds" "$here/resources/TORVAN.HLP" "$here/tests/fixtures/help"
run settings_fuzzer "$text_seconds" "$here/data/initial.txt" "$here/tests/fixtures/settings"
run replay_fuzzer "$text_seconds" "$here/tests/fixtures/replays/every-record.tvr" \
  "$here/tests/fixtures/replays/given-up.tvr"

echo "fuzzing: $targets targets, $problems with a problem; the whole output is in ${log#"$here"/}"
[ "$problems" = 0 ]
