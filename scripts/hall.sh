#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds torvan-hall and starts one locally, on the build tree's installation, with its state in
# build/hall-state:
#   scripts/hall.sh [--listen HOST:PORT] [more torvan-hall options…]
# It prints the address it serves (127.0.0.1:8080 unless --listen says otherwise) and runs until
# Ctrl+C. The browser build in build/web/site (scripts/web.sh), when there is one, is served
# beside it for the watch links.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup-deps.sh" --test
"$here/scripts/build.sh" "$here/build/normal" >/dev/null
hall="$here/build/normal/server/torvan-hall"
[ -x "$hall" ] || { echo "hall: torvan-hall was not built (see scripts/setup-deps.sh --test)" >&2; exit 1; }
options=()
case " $* " in *" --listen "*) ;; *) options+=(--listen 127.0.0.1:8080) ;; esac
web="$here/build/web/site"
[ -f "$web/index.html" ] && options+=(--web "$web")
mkdir -p "$here/build/hall-state"
echo "hall: torvan --share best --to http://ADDRESS sends a game; Ctrl+C stops the server"
exec "$hall" --state "$here/build/hall-state" "${options[@]}" "$@"
