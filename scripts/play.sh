#!/usr/bin/env bash
# Sets up what is missing, builds the game and starts it on the default installation.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup-deps.sh"
"$here/scripts/build.sh" "$here/build/normal"
if [ -x "$here/build/normal/torvan" ] && [ -d "$here/build/normal/share" ]; then
  cd "$here/build/normal/share/torvan" && exec "$here/build/normal/torvan" "$@"
elif [ -x "$here/build/normal/torvan" ]; then
  exec "$here/build/normal/torvan" "$@"
else
  exec "$here/build/normal/bench/headless_player"
fi
