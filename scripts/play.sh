#!/usr/bin/env bash
# Sets up what is missing, builds the game and starts it on the default installation that the
# build gathers in build/normal/share/torvan (the game reads initial.txt from its current folder).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup-deps.sh"
"$here/scripts/build.sh" "$here/build/normal"
cd "$here/build/normal/share/torvan"
exec "$here/build/normal/torvan" "$@"
