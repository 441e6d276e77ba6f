#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The browser build: sets up what it needs (Debian 12's emscripten), draws the data with a
# desktop build of the tools (build/web/native), builds the game to WebAssembly (build/web/wasm),
# gathers the site in build/web/site and serves it on http://127.0.0.1:PORT/ (web/serve.py: gzip
# for the browsers that take it).
#   scripts/web.sh [--port N]     build, then serve (8000 unless told); Ctrl+C stops
#   scripts/web.sh --build-only   build the site and stop
#   scripts/web.sh --dist DIR     build, and write the static site (HTML, JS, WebAssembly, data)
#                                 into DIR for any static host
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
port=8000
dist=""
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="${2:?--port needs a number}"; shift 2 ;;
    --port=*) port="${1#--port=}"; shift ;;
    --dist) dist="${2:?--dist needs a folder}"; serve=0; shift 2 ;;
    --dist=*) dist="${1#--dist=}"; serve=0; shift ;;
    --build-only) serve=0; shift ;;
    -h|--help) sed -n '3,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port needs a number" >&2; exit 2 ;; esac

"$here/scripts/setup-deps.sh" --web
# Debian's emscripten runs its tools under node with Debian's own modules; a node from elsewhere
# first on the PATH finds them only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

out="$here/build/web"
native="$out/native"
mkdir -p "$out"
echo "web.sh: the desktop build of the data tools (build/web/native; its log build/web/native.log)"
if ! "$here/scripts/build.sh" "$native" -DTORVAN_TESTS=OFF -DTORVAN_BENCH=OFF -DTORVAN_FUZZ=OFF \
  >"$out/native.log" 2>&1; then
  tail -n 30 "$out/native.log" >&2
  echo "web.sh: the desktop build failed" >&2
  exit 1
fi
glyphs="$native/glyphs/torvan.glyphs"
mkdir -p "$native/glyphs"
# The glyphs as the desktop draws them; the tool checks the game's texts against its drawing.
if ! QT_QPA_PLATFORM=offscreen "$native/tools/torvan_glyphs" "$glyphs.new" 2>"$out/glyphs.log"; then
  cat "$out/glyphs.log" >&2
  echo "web.sh: the glyph sheet does not give the desktop's text" >&2
  exit 1
fi
mv "$glyphs.new" "$glyphs"

generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
[ -f "$out/wasm/CMakeCache.txt" ] && generator=()
toolchain="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake"
cmake -S "$here" -B "$out/wasm" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTORVAN_WEB_DATA="$native/share/torvan" -DTORVAN_WEB_GLYPHS="$glyphs" -DTORVAN_WEB_SITE="$out/site" >/dev/null
echo "web.sh: the browser build (build/web/wasm) and the site (build/web/site)"
cmake --build "$out/wasm" --parallel "$(nproc)"

if [ -n "$dist" ]; then
  mkdir -p "$dist"
  cp -R "$out/site/." "$dist/"
  echo "web.sh: the site is in $dist"
fi
[ "$serve" -eq 1 ] || exit 0
echo "TORVAN: http://127.0.0.1:$port/"
exec python3 "$here/web/serve.py" --port "$port" --directory "$out/site"
