#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what building and playing need, builds the game alone (no tests, benchmarks, fuzzers or
# hall server) in build/play, and starts it on the default installation that the build gathers
# in build/play/share/torvan (the game reads initial.txt from its current folder).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup-deps.sh" --play
"$here/scripts/build.sh" "$here/build/play" -DTORVAN_TESTS=OFF -DTORVAN_BENCH=OFF -DTORVAN_FUZZ=OFF -DTORVAN_SERVER=OFF
cd "$here/build/play/share/torvan"
exec "$here/build/play/torvan" "$@"
