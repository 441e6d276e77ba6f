#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz tree with clang and runs each fuzz target for a bounded time on its seeds; fails on
# any finding (the input is kept under the tree's findings/ folder).
#   scripts/fuzz.sh              60 s for the picture target, 15 s for each text target, in build/fuzz
#   TORVAN_FUZZ_SECONDS=10 TORVAN_FUZZ_TEXT_SECONDS=5 TORVAN_FUZZ_DIR=build/mine scripts/fuzz.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TORVAN_FUZZ_DIR:-$here/build/fuzz}"
seconds="${TORVAN_FUZZ_SECONDS:-60}"
# The text readers are small and fast; a shorter run each keeps the stage under two minutes.
text_seconds="${TORVAN_FUZZ_TEXT_SECONDS:-15}"

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CXX=clang++ cmake -S "$here" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORVAN_FUZZ=ON -DTORVAN_TESTS=OFF -DTORVAN_BENCH=OFF
else
  cmake -S "$here" -B "$dir" >/dev/null
fi
# Only the fuzz targets and what they link, so unrelated folders cannot hold the run up.
cmake --build "$dir" --parallel "$(nproc)" --target image_fuzzer profile_fuzzer help_fuzzer \
  settings_fuzzer replay_fuzzer

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Damaged pictures make Qt's readers warn on every input.
export QT_LOGGING_RULES="*.debug=false;*.warning=false"
unset QT_QPA_PLATFORM

run() {
  local target="$1" seconds="$2"; shift 2
  local corpus="$dir/fuzz-corpus/$target" findings="$dir/findings/$target"
  mkdir -p "$corpus" "$findings"
  # libFuzzer takes folders only; a single seed file goes into the working corpus.
  local seeds=() seed
  for seed in "$@"; do
    if [ -f "$seed" ]; then cp "$seed" "$corpus/"; else seeds+=("$seed"); fi
  done
  echo "== fuzzing $target for ${seconds}s"
  # libpng reports damaged files on standard error whatever Qt's logging rules say.
  set +e
  "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" 2>&1 | grep -v '^libpng '
  local status="${PIPESTATUS[0]}"
  set -e
  if [ "$status" -ne 0 ]; then
    echo "== $target found a problem (exit $status); the input is in $findings/"
    return "$status"
  fi
}

images="$here/tests/fixtures/images"
run image_fuzzer "$seconds" "$images/valid" "$images/malformed"
run profile_fuzzer "$text_seconds" "$here/tests/fixtures/profile"
run help_fuzzer "$text_seconds" "$here/resources/TORVAN.HLP" "$here/tests/fixtures/help"
run settings_fuzzer "$text_seconds" "$here/data/initial.txt" "$here/tests/fixtures/settings"
run replay_fuzzer "$text_seconds" "$here/tests/fixtures/replays/every-record.tvr" \
  "$here/tests/fixtures/replays/given-up.tvr"
