#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The server tests' recordings (a test fixture, run once before them):
#   make_recordings.py RECORDER TOOL OUT
# Genuine games played by the five-level recorder through the real window, each given up at its
# own tick limit (so with scores of their own); for each, one with an arrow key swapped (it
# diverges), one with another holder in its ending (the same game); and many more genuine games
# made from two of them by a release of an unused key at another tick. OUT/manifest.json lists
# them with the score and ticks the recorder reported.
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys

recorder, tool, out = sys.argv[1:4]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
limits = [300, 700, 1200, 2000, 3100, 4500, 7000, 20790]


def play(limit):
    folder = os.path.join(out, f"play-{limit}")
    result = subprocess.run([recorder, folder, str(limit)], env=env, capture_output=True, text=True, timeout=300)
    said = re.search(r"(\d+) ticks of play, level (\d+), score (\d+)", result.stdout)
    if result.returncode != 0 or not said:
        raise SystemExit(f"the recorder failed at {limit} ticks: {result.stdout} {result.stderr}")
    file = os.path.join(out, f"base-{limit}.tvr")
    shutil.copy(os.path.join(folder, "data/torvan/replays/last.tvr"), file)
    shutil.rmtree(folder)
    return {"file": file, "level": int(said.group(2)), "score": int(said.group(3)), "limit": limit}


def run(*args):
    subprocess.run([tool, *args], check=True, timeout=120)


with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
    base = list(pool.map(play, limits))
for game in base:
    stem = game["file"][: -len(".tvr")]
    run("swap", game["file"], stem + "-swapped.tvr")
    run("holder", game["file"], stem + "-holder.tvr", "Someone Else")
    game["swapped"] = stem + "-swapped.tvr"
    game["holder"] = stem + "-holder.tvr"
# Variants of two short games, whose replays are quick: a release at each tick of their play.
variants = []
for game in (base[2], base[3]):
    ticks = range(10, game["limit"] - 10)
    stem = game["file"][: -len(".tvr")] + "-z"
    ticks = list(ticks)
    for at in range(0, len(ticks), 200):
        run("vary", game["file"], stem, *map(str, ticks[at : at + 200]))
    variants += [{"file": f"{stem}-{t}.tvr", "score": game["score"], "level": game["level"]} for t in ticks]
with open(os.path.join(out, "manifest.json.new"), "w") as f:
    json.dump({"base": base, "variants": variants}, f)
os.replace(os.path.join(out, "manifest.json.new"), os.path.join(out, "manifest.json"))
print(f"{len(base)} games played, {len(variants)} variants made in {out}")
