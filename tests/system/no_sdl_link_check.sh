#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program does not link SDL: it loads the library when sound or a controller needs it.
# Usage: no_sdl_link_check.sh PROGRAM
set -uo pipefail
needed="$(readelf -d -W "$1" | grep NEEDED)" || { echo "FAIL: readelf found no NEEDED entries in $1"; exit 1; }
if grep -qi sdl <<<"$needed"; then
  echo "FAIL: $1 links SDL: $(grep -i sdl <<<"$needed")"
  exit 1
fi
if ldd "$1" | grep -qi libSDL2; then
  echo "FAIL: ldd shows libSDL2 for $1"
  exit 1
fi
echo "$1 needs no SDL at start"
