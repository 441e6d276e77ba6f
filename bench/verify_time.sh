#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How long torvan --verify takes for a game as long as five levels, and what replays of the
# largest files cost in memory. Builds nothing. Usage:
#   bench/verify_time.sh [--rounds N] BUILD-DIR
# BUILD-DIR holds torvan and tests/game/game_five_level_recorder (a normal build with its tests).
# 1. The recorder plays 20790 ticks through the real window (five times the 4158 ticks of the
#    level-0 script: it clears level 0, then plays level 1 to the tick limit and gives up), and
#    its recording is verified N times (default 9) with no display; prints each wall time, the
#    median and the peak resident memory (/usr/bin/time).
# 2. Peak resident memory and time of --verify for hostile files of valid check sums, beside the
#    matching game's: 8 MiB of one-byte records (refused by its size before it is read); just
#    under 1 MiB of one-byte records, 256 to a tick, without checkpoints (read whole, refused);
#    and the worst file under the cap that is played: a game kept on its first level intro (where
#    only level and score are checked) by a checkpoint every 25 ticks, and 255 one-byte records
#    at every tick, to the end of the file (it ends in a divergence: exit 1).
set -euo pipefail
rounds=9
if [ "${1:-}" = "--rounds" ]; then rounds="$2"; shift 2; fi
[ $# -eq 1 ] || { echo "usage: verify_time.sh [--rounds N] BUILD-DIR" >&2; exit 2; }
build="$(cd "$1" && pwd)"
torvan="$build/torvan"
recorder="$build/tests/game/game_five_level_recorder"
[ -x "$torvan" ] && [ -x "$recorder" ] || { echo "needs $torvan and $recorder" >&2; exit 2; }
# shellcheck source=needs.sh
source "$(dirname "$0")/needs.sh"
needs /usr/bin/time
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$recorder" "$work/game" 2>/dev/null
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
export XDG_DATA_HOME="$work/game/data"
cd "$work/game"
last="$XDG_DATA_HOME/torvan/replays/last.tvr"
"$torvan" --verify "$last"
times=()
for ((i = 0; i < rounds; i++)); do
  start=$(date +%s%N)
  "$torvan" --verify "$last" >/dev/null
  end=$(date +%s%N)
  times+=("$(( (end - start) / 1000000 ))")
done
echo "verify wall ms: ${times[*]}"
printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR] = $1} END {print "verify median ms: " v[int((NR + 1) / 2)]}'

peak() {  # label, file
  local status=0
  /usr/bin/time -f "%M" -o "$work/rss" "$torvan" --verify "$2" >/dev/null 2>"$work/err" || status=$?
  echo "$1: exit $status, peak RSS $(tail -n 1 "$work/rss") KB: $(head -c 160 "$work/err")"
}
# A valid header around a payload of an ending and N one-byte records.
python3 - "$work" <<'PY'
import struct, sys, zlib
def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)
def recording(count, per_tick):
    # Ending: ticks, score 0, level 0, flags 0, best 0, no holder; then pause/resume records (tags
    # 7 and 8), per_tick of them at each tick (the tick step in the high nibble).
    ticks = count // per_tick
    payload = bytearray(varint(ticks) + b"\0\0\0\0\0" + varint(count))
    for i in range(count):
        step = 1 if i % per_tick == 0 and i > 0 else 0
        payload.append((7 + (i & 1)) | (step << 4))
    return b"TORVANRP" + struct.pack("<HHII", 1, 0, len(payload), zlib.crc32(payload)) + payload
def header(payload):
    return b"TORVANRP" + struct.pack("<HHII", 1, 0, len(payload), zlib.crc32(payload)) + payload
def intro(limit):
    # 255 pauses and resumes a tick, then at every 25th tick a checkpoint of level 0, score 0.
    records = bytearray()
    count = 0
    tick = 0
    while len(records) < limit:
        for i in range(255):
            records.append((7 + (i & 1)) | ((1 if i == 0 and tick > 0 else 0) << 4))
        count += 255
        if tick > 0 and tick % 25 == 0:
            records += bytes([9]) + b"\0" * 6
            count += 1
        tick += 1
    return header(varint(tick) + b"\0\0\0\0\0" + varint(count) + bytes(records))
open(sys.argv[1] + "/8mib.tvr", "wb").write(recording(8 << 20, 256))
open(sys.argv[1] + "/1mib.tvr", "wb").write(recording((1 << 20) - 64, 256))
open(sys.argv[1] + "/intro.tvr", "wb").write(intro((1 << 20) - 400))
PY
ls -l "$work"/*.tvr | awk '{print $5, $9}' 
peak "matching game" "$last"
peak "8 MiB of one-byte records" "$work/8mib.tvr"
peak "1 MiB of one-byte records" "$work/1mib.tvr"
start=$(date +%s%N)
peak "1 MiB kept on the intro, played" "$work/intro.tvr"
end=$(date +%s%N)
echo "  played in $(( (end - start) / 1000000 )) ms"
