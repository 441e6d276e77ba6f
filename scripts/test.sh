#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what is missing, checks the C++ files' layout and the shell scripts, then builds and
# runs every test twice: a normal build and an AddressSanitizer + UndefinedBehaviorSanitizer build;
# then the bounded fuzz runs, and the Debian package built, checked with lintian and played from a
# throw-away root.
#   scripts/test.sh             one line per stage, a summary at the end; the full output of each
#                               stage goes to build/logs/STAGE.log
#   scripts/test.sh --verbose   everything on the terminal as well
# The last line counts the format check, the shellcheck stage, the tests of both builds, the package
# test and the fuzz targets: "N passed, M failed". The exit status is 0 only when nothing failed.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
verbose=""
case "${1:-}" in
  --verbose | -v) verbose=1 ;;
  "") ;;
  *) echo "usage: $0 [--verbose]" >&2; exit 2 ;;
esac

logs="$here/build/logs"
mkdir -p "$logs"
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:suppressions=$here/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

passed=0
failed=0
summary=()

# Runs one stage with its output in build/logs/NAME.log; prints one line with the outcome.
stage() {
  local name="$1" title="$2"; shift 2
  local log="$logs/$name.log" start status
  start=$SECONDS
  printf '%-28s' "$title"
  [ -n "$verbose" ] && echo
  if [ -n "$verbose" ]; then
    "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
  else
    "$@" >"$log" 2>&1
    status=$?
  fi
  [ -n "$verbose" ] && printf '%-28s' "$title"
  if [ "$status" = 0 ]; then
    echo "ok ($((SECONDS - start)) s)"
  else
    echo "FAILED (exit $status, $((SECONDS - start)) s; log: ${log#"$here"/})"
  fi
  return "$status"
}

# The end of a failed stage's log, for CI logs that show what went wrong.
show_tail() {
  [ -n "$verbose" ] && return
  echo "--- last lines of ${1#"$here"/}"
  tail -n "${2:-60}" "$1"
  echo "---"
}

# ctest's own output of each failed test (with --output-on-failure), up to the next test's line.
show_failed_tests() {
  [ -n "$verbose" ] && return
  awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ || /^ +Start +[0-9]+:/ {
         show = ($0 ~ /\*\*\*(Failed|Exception|Timeout)|\*\*\*Not Run|Not Run /); lines = 0 }
       show && lines++ < 200 { print }
       /^The following tests FAILED:/ { tail = 1; show = 0 }
       tail { print }' "$1"
}

# Builds one tree and runs its tests; adds the counts to the totals and the summary.
build_and_test() {
  local name="$1" title="$2" timeout="$3"; shift 3
  local dir="$here/build/$name"
  if ! stage "$name-build" "$title build" "$here/scripts/build.sh" "$dir" "$@"; then
    show_tail "$logs/$name-build.log"
    failed=$((failed + 1))
    summary+=("$title build: did not build")
    return
  fi
  stage "$name-tests" "$title tests" \
    bash -c 'cd "$1" && ctest --output-on-failure -j "$2" --timeout "$3"' _ "$dir" "$jobs" "$timeout"
  local status=$? log="$logs/$name-tests.log" total bad
  total="$(sed -n 's/.*tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)"
  bad="$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of.*/\1/p' "$log" | tail -n 1)"
  if [ -z "$total" ]; then
    # ctest did not get to its count.
    show_tail "$log"
    failed=$((failed + 1))
    summary+=("$title tests: ctest did not finish (exit $status)")
    return
  fi
  [ "$status" != 0 ] && [ "$bad" = 0 ] && bad=1
  [ "$status" != 0 ] && show_failed_tests "$log"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  summary+=("$title tests: $((total - bad)) passed, $bad failed")
}

# The set-up's step lines show on the terminal as they come (installing takes minutes on a fresh
# machine); apt-get's own output goes to the log. Nothing missing: one line, as for every stage.
setup() {
  local log="$logs/setup.log" start=$SECONDS status
  printf '%-28s' "set-up"
  if [ -n "$verbose" ]; then
    echo
    TORVAN_SETUP_LOG=- "$here/scripts/setup-deps.sh" --test 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    printf '%-28s' "set-up"
  else
    TORVAN_SETUP_LOG=- "$here/scripts/setup-deps.sh" --test 2>"$log" | {
      if IFS= read -r line; then
        printf '\n  %s\n' "$line"
        while IFS= read -r line; do printf '  %s\n' "$line"; done
        printf '%-28s' "set-up"
      fi
    }
    status=${PIPESTATUS[0]}
  fi
  if [ "$status" = 0 ]; then
    echo "ok ($((SECONDS - start)) s)"
  else
    echo "FAILED (exit $status, $((SECONDS - start)) s; log: ${log#"$here"/})"
  fi
  return "$status"
}
setup || { show_tail "$logs/setup.log"; echo "0 passed, 1 failed"; exit 1; }

# Every tracked C++ file laid out as .clang-format says.
if stage format "format check" bash -c 'set -o pipefail; cd "$1" && git ls-files -z "*.cpp" "*.h" |
      xargs -0 -r clang-format --dry-run --Werror' _ "$here"; then
  passed=$((passed + 1)); summary+=("format check: passed")
else
  show_tail "$logs/format.log"; failed=$((failed + 1)); summary+=("format check: files differ from .clang-format")
fi

# The shell scripts (the project's, the system checks, the benchmarks and the launcher) checked
# at the warning level: notes on style are not findings.
if stage shellcheck "shellcheck" bash -c 'cd "$1" && shellcheck -x -S warning scripts/*.sh tests/system/*.sh bench/*.sh data/*.in' _ "$here"; then
  passed=$((passed + 1)); summary+=("shellcheck: passed")
else
  show_tail "$logs/shellcheck.log"; failed=$((failed + 1)); summary+=("shellcheck: findings")
fi

build_and_test normal "normal" 600
build_and_test asan "sanitizer" 900 -DTORVAN_SANITIZE=ON -DTORVAN_BENCH=OFF

if [ -x "$here/scripts/fuzz.sh" ]; then
  # The whole output in its log, which the lines below read.
  stage fuzz "fuzzing" "$here/scripts/fuzz.sh" --verbose
  fuzz_status=$?
  log="$logs/fuzz.log"
  # Per target: the inputs it ran (libFuzzer's final statistics) and the inputs kept as findings.
  targets="$(sed -n 's/^== fuzzing \([^ ]*\) for .*/\1/p' "$log")"
  for target in $targets; do
    inputs="$(awk -v t="$target" '$0 ~ "^== fuzzing " t " " {on = 1; next} /^== fuzzing / {on = 0}
                on && /^stat::number_of_executed_units:/ {print $2}' "$log" | tail -n 1)"
    findings="$(find "$here/build/fuzz/findings/$target" -type f 2>/dev/null | wc -l)"
    summary+=("fuzz $target: ${inputs:-?} inputs, $findings findings")
    if [ "$findings" = 0 ] && [ -n "$inputs" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  done
  if [ "$fuzz_status" != 0 ]; then
    show_tail "$log"
    [ -z "$targets" ] && { failed=$((failed + 1)); summary+=("fuzzing: did not run (exit $fuzz_status)"); }
  fi
fi

# The package: built with its tests, lintian clean, then played from a throw-away root.
deb="$here/build/package/torvan_$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
if stage package "package and lintian" "$here/scripts/package.sh"; then
  summary+=("package: $(grep -c '^I: ' "$here/build/package/lintian.txt") lintian notes, no errors or warnings")
  if stage package-test "package test" "$here/tests/system/package_check.sh" "$deb"; then
    passed=$((passed + 1)); summary+=("package test: passed")
  else
    show_tail "$logs/package-test.log"; failed=$((failed + 1)); summary+=("package test: failed")
  fi
else
  show_tail "$logs/package.log"
  failed=$((failed + 1))
  summary+=("package: not built or lintian findings")
fi

echo
echo "Summary (logs in ${logs#"$here"/}/):"
for line in "${summary[@]}"; do echo "  $line"; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
