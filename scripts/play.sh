#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what building and playing need, builds the game and its screenshot tour (no tests,
# benchmarks, fuzzers or hall server) in build/play, and starts it on the default installation
# that the build gathers in build/play/share/torvan (the game reads initial.txt from its current
# folder).
# A line per step, as scripts/test.sh gives them; apt-get's output goes to build/logs/setup.log and
# the build's to build/logs/play-build.log, whose last lines are shown when it fails.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
logs="$here/build/logs"
mkdir -p "$logs"
source "$here/scripts/runtime_folder.sh"

# The set-up's own step lines as they come, indented under its line.
start=$SECONDS
printf '%-28s' "set-up"
set +e
"$here/scripts/setup-deps.sh" --play | {
  if IFS= read -r line; then
    printf '\n  %s\n' "$line"
    while IFS= read -r line; do printf '  %s\n' "$line"; done
    printf '%-28s' "set-up"
  fi
}
status=${PIPESTATUS[0]}
set -e
if [ "$status" != 0 ]; then
  echo "FAILED (exit $status, $((SECONDS - start)) s)"
  exit "$status"
fi
echo "ok ($((SECONDS - start)) s)"

start=$SECONDS
log="$logs/play-build.log"
printf '%-28s' "build (build/play)"
if "$here/scripts/build.sh" "$here/build/play" -DTORVAN_TESTS=OFF -DTORVAN_BENCH=OFF -DTORVAN_FUZZ=OFF -DTORVAN_SERVER=OFF >"$log" 2>&1; then
  echo "ok ($((SECONDS - start)) s)"
else
  status=$?
  echo "FAILED (exit $status, $((SECONDS - start)) s; log: ${log#"$here"/})"
  echo "--- last lines of ${log#"$here"/}"
  tail -n 40 "$log"
  echo "---"
  exit "$status"
fi
echo "starting build/play/torvan $*"
cd "$here/build/play/share/torvan"
exec "$here/build/play/torvan" "$@"
