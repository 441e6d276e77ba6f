#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What torvan-hall does on this machine. Builds nothing. Usage:
#   bench/hall_bench.sh [--seconds N] BUILD-DIR
# BUILD-DIR is a normal build with its tests (server/torvan-hall, torvan-hall-verify,
# tests/game/game_five_level_recorder, tests/server/hall_recording_tool, bench/hall_load).
# 1. A five-minute game (7,500 ticks, played by the recorder through the real window) is replayed
#    by torvan-hall-verify 30 times per processor, on every processor at once: replays a second. Then the same through the server: distinct copies of the game
#    (each with one unused key release more) POSTed by twice as many clients as processors,
#    each replayed and stored: entries a second.
# 2. With those games in the hall, GET /api/hall (10 and 100 entries) at 1,000 requests a second
#    for N seconds (default 10) from hall_load: p50 and p99 latency from when each request was due.
# 3. The server's resident memory just started, idle after the uploads, and the most it held
#    during the GET load.
set -euo pipefail
seconds=10
if [ "${1:-}" = "--seconds" ]; then seconds="$2"; shift 2; fi
[ $# -eq 1 ] || { echo "usage: hall_bench.sh [--seconds N] BUILD-DIR" >&2; exit 2; }
build="$(cd "$1" && pwd)"
hall="$build/server/torvan-hall"
verify="$build/server/torvan-hall-verify"
recorder="$build/tests/game/game_five_level_recorder"
tool="$build/tests/server/hall_recording_tool"
load="$build/bench/hall_load"
for program in "$hall" "$verify" "$recorder" "$tool" "$load"; do
  [ -x "$program" ] || { echo "needs $program" >&2; exit 2; }
done
source "$(dirname "$0")/needs.sh"
needs curl python3
work="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
cpus="$(nproc)"

QT_QPA_PLATFORM=offscreen "$recorder" "$work/game" 7500 2>/dev/null
game="$work/game/data/torvan/replays/last.tvr"
data="$build/share/torvan"
"$verify" "$data" < "$game"

# 1a. The replays alone, every processor busy.
export game verify data
runs=$((cpus * 30))
start=$(date +%s%N)
# shellcheck disable=SC2016 # expanded by the inner shell
seq "$runs" | xargs -P "$cpus" -I{} sh -c '"$verify" "$data" < "$game" >/dev/null'
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "replays of a five-minute game on $cpus processors: $runs in $took ms, $(( runs * 1000 / took )) a second"

# 1b. Through the server: POSTed, replayed in its limited children, stored in SQLite.
mkdir -p "$work/copies"
count=$((cpus * 40))
"$tool" vary "$game" "$work/copies/game" $(seq 100 $((100 + count - 1)))
"$hall" --listen 127.0.0.1:0 --state "$work/state" --rate-limit 0 >"$work/out" 2>"$work/err" &
server=$!
for _ in $(seq 100); do grep -q serving "$work/out" && break; sleep 0.1; done
port="$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$work/out")"
[ -n "$port" ] || { echo "the server did not start: $(cat "$work/err")" >&2; exit 1; }
rss() { awk '/^VmRSS/ {print $2 " KB"}' "/proc/$server/status"; }
echo "server resident memory, just started: $(rss)"
python3 - "$port" "$work/copies" "$((cpus * 2))" <<'PY'
import concurrent.futures, glob, http.client, sys, time
port, folder, clients = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
files = sorted(glob.glob(folder + "/*.tvr"))
def send(path):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    c.request("POST", "/api/games?name=Bench", open(path, "rb").read(), {"Content-Type": "application/octet-stream"})
    status = c.getresponse().status
    c.close()
    return status
start = time.monotonic()
with concurrent.futures.ThreadPoolExecutor(clients) as pool:
    statuses = list(pool.map(send, files))
took = time.monotonic() - start
print(f"POSTed by {clients} clients: {statuses.count(201)} of {len(files)} entered in {took:.2f} s, "
      f"{statuses.count(201) / took:.0f} a second")
PY

curl -s "http://127.0.0.1:$port/api/hall" >/dev/null
echo "server resident memory, idle after those uploads ($count games in the hall): $(rss)"
sample() {
  while kill -0 "$server" 2>/dev/null; do
    now="$(awk '/^VmRSS/ {print $2}' "/proc/$server/status")"
    [ "$now" -gt "$(cat "$work/peak" 2>/dev/null || echo 0)" ] && echo "$now" > "$work/peak"
    sleep 0.05
  done
}
echo 0 > "$work/peak"
sample &
sampler=$!
for limit in 10 100; do
  echo -n "GET /api/hall?limit=$limit at 1,000 a second for $seconds s: "
  "$load" "$port" "/api/hall?limit=$limit" 1000 "$seconds"
done
kill "$sampler" 2>/dev/null || true
echo "server resident memory, most during the GET load: $(cat "$work/peak") KB; now $(rss)"
