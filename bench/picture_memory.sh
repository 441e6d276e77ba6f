#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory of loading one picture into a Surface (bench/picture_load under /usr/bin/time -v):
# no picture (the baseline), the 1.1 KB RLE8 file that would unpack to 16384 x 4200 pels (refused
# at its header; aim: under 64 MB), and pictures at the bitmap limit of 4096 x 4096 pels (RLE8 and
# 24 bits), which load.
# Usage: bench/picture_memory.sh BUILD-FOLDER   (e.g. build/normal)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=needs.sh
source "$here/bench/needs.sh"
needs /usr/bin/time python3
loader="$(realpath "$1")/bench/picture_load"
[ -x "$loader" ] || { echo "picture_memory: no $loader; build with benchmarks" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# -B: no __pycache__ left in the source tree.
PYTHONPATH="$here/tests/fixtures/images" python3 -B - "$work" <<'PY'
import sys
import make_corpus as m
folder = sys.argv[1]
open(folder + "/limit-rle8.bmp", "wb").write(m.bmp(4096, 4096, 8, compression=1, palette=m.ramp(256), pels=bytes([0, 1])))
open(folder + "/limit-24.bmp", "wb").write(m.bmp(4096, 4096, 24, pels=bytes(4096 * 3 * 4096)))
PY
for picture in "" "$here/tests/fixtures/images/malformed/refuse-rle8-over-bitmap-limit.bmp" \
               "$work/limit-rle8.bmp" "$work/limit-24.bmp"; do
  out="$(/usr/bin/time -v "$loader" ${picture:+"$picture"} 2>&1)"
  peak="$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$out")"
  printf '%-40s %s; peak %d kB\n' "$(basename "${picture:-none}")" "$(head -n 1 <<<"$out")" "$peak"
done
