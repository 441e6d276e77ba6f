#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; then the bounded fuzz runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup-deps.sh"

jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:suppressions=$here/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

echo "== normal build"
"$here/scripts/build.sh" "$here/build/normal"
(cd "$here/build/normal" && ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== sanitizer build"
"$here/scripts/build.sh" "$here/build/asan" -DTORVAN_SANITIZE=ON -DTORVAN_BENCH=OFF
(cd "$here/build/asan" && ctest --output-on-failure -j "$jobs" --timeout 900)

if [ -x "$here/scripts/fuzz.sh" ]; then
  echo "== fuzzing"
  "$here/scripts/fuzz.sh"
fi
