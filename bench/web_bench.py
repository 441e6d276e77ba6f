#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web build's figures, measured in Debian's headless Chromium on this machine.

    bench/web_bench.py --site build/web/site --desktop build/normal [--seconds 60] [--rounds 3]

  - bytes of a first visit of the default set (empty cache, new profile), as transferred with
    gzip (the server compresses as a static host does) and uncompressed: the sum of the
    encodedDataLength of every response, from the Network events, until the title shows;
  - navigation start to the title's first pel on 127.0.0.1: the performance.now() of the first
    canvas write after which the canvas holds the desktop's title, pel for pel (a script the
    bench adds to the page before its own checks each write), and the page's own
    'torvan-first-frame' mark when it sets one; beside it the desktop build's first paint
    (TORVAN_TRACE's "first paint at N us" under Xvfb, from the program's start);
  - the tick's cost in the page, p50 and p99 over SECONDS of play: the page observer's
    tickDurations() (window.torvanTest) when it has them; otherwise Chromium's trace of the
    page's main thread: each task in which the program dispatched a tick, with its microtasks
    (the program waits on a timer between ticks: such a task is the tick, its drawing and
    putImageData);
  - CPU in play, % of one core, of all Chromium's processes (and of the page's renderer alone)
    over SECONDS of play with keys held now and then, beside the desktop build's, measured the
    same way under Xvfb (the game's process, and the game plus the X server); and Chromium with
    a floor page (a canvas, a 40 ms timer redrawing a square: bench/floor's page) for scale.
Each figure is the median over the rounds; every round is printed.
"""
import argparse
import base64
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
from chromium import DEADLINE, Chromium, Picture, Site  # noqa: E402

CANVAS = "#torvan-canvas"
OBSERVER = "window.torvanTest"
WIDTH, HEIGHT = 420, 416

# Records the time of every 2D canvas write, and the first after which the canvas shows the
# expected picture (RGBA, shrunk by the canvas's whole factor), checked at the write.
FIRST_PEL_SCRIPT = """
(() => {
  const expected = Uint8Array.from(atob(%s), c => c.charCodeAt(0));
  const W = %d, H = %d;
  window.__torvanBench = {writes: [], titleAt: null};
  const proto = CanvasRenderingContext2D.prototype;
  const shows = (canvas) => {
    const k = canvas.width / W;
    if (!Number.isInteger(k) || canvas.height !== H * k) return false;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let y = 0; y < H; ++y) for (let x = 0; x < W; ++x) {
      const at = ((y * k) * canvas.width + x * k) * 4, e = (y * W + x) * 3;
      if (data[at] !== expected[e] || data[at + 1] !== expected[e + 1] || data[at + 2] !== expected[e + 2]) return false;
    }
    return true;
  };
  for (const name of ['putImageData', 'drawImage']) {
    const original = proto[name];
    proto[name] = function (...args) {
      const result = original.apply(this, args);
      const at = performance.now();
      const bench = window.__torvanBench;
      if (bench.titleAt === null) {
        bench.writes.push(at);
        if (shows(this.canvas)) bench.titleAt = at;
      }
      return result;
    };
  }
})();
"""


def cpu_ns(pid):
    """The run time of every thread of the process so far, in nanoseconds (0 once it is gone)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    except OSError:
        pass
    return total


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def first_visit(site_dir, title):
    """Bytes and time to the title of one first visit, in a new browser."""
    with Site(site_dir, compress=True) as site, Chromium() as browser:
        page = browser.new_page()
        page.send("Network.setCacheDisabled", {"cacheDisabled": True})
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  {"source": FIRST_PEL_SCRIPT % (json.dumps(base64.b64encode(title.rgb).decode()), WIDTH, HEIGHT)})
        since = page.mark()
        page.navigate(site.url("index.html"))
        title_at = page.wait_for("window.__torvanBench && window.__torvanBench.titleAt", "the title on the canvas")
        # Whatever the page still fetches for its first screen has been asked for by now.
        page.wait_for("document.readyState === 'complete'")
        finished = page.events_of("Network.loadingFinished", since)
        failed = page.events_of("Network.loadingFailed", since)
        responses = {e["requestId"]: e["response"] for e in page.events_of("Network.responseReceived", since)}
        encoded = sum(e["encodedDataLength"] for e in finished)
        decoded = 0
        for e in finished:
            try:
                body = page.send("Network.getResponseBody", {"requestId": e["requestId"]})
                decoded += len(base64.b64decode(body["body"])) if body["base64Encoded"] else len(body["body"].encode())
            except Exception:  # noqa: BLE001 - a body Chromium no longer holds counts as unknown
                pass
        mark = page.evaluate("(performance.getEntriesByName('torvan-first-frame')[0] || {}).startTime || null")
        urls = sorted({r["url"].replace(site.origin, "") for r in responses.values()})
        return {"encoded": encoded, "decoded": decoded, "requests": len(finished), "failed": len(failed),
                "title_ms": title_at, "mark_ms": mark, "urls": urls}


def timer_tasks(browser, page, seconds, play):
    """Runs play() while Chromium traces the page's main thread; the durations (ms) of each task
    in which the program dispatched a tick (it tells the page each tick: a time stamp is put in
    the trace there), microtasks included: with ASYNCIFY a tick runs from the timer that ends the
    program's wait to its next wait, in one task."""
    page.evaluate("""(() => { const p = Module.torvanPage, tick = p.tick;
        p.tick = function (...a) { console.timeStamp('torvan-tick'); return tick.apply(this, a); }; })()""")
    since = browser.mark()
    page.send("Tracing.start", {"traceConfig": {"includedCategories": ["toplevel", "devtools.timeline"],
                                                "recordMode": "recordContinuously"},
                                "transferMode": "ReturnAsStream"})
    play()
    page.send("Tracing.end")
    done = browser.wait_event("Tracing.tracingComplete", since, page.session)
    chunks = []
    while True:
        part = page.send("IO.read", {"handle": done["stream"], "size": 1 << 20})
        chunks.append(base64.b64decode(part["data"]) if part.get("base64Encoded") else part["data"].encode())
        if part.get("eof"):
            break
    page.send("IO.close", {"handle": done["stream"]})
    events = json.loads(b"".join(chunks))
    events = events.get("traceEvents", events) if isinstance(events, dict) else events
    timers = [e for e in events if e.get("name") == "TimeStamp" and
              e.get("args", {}).get("data", {}).get("message") == "torvan-tick"]
    tasks = [e for e in events if e.get("ph") == "X" and e.get("cat", "").startswith("toplevel") and "dur" in e]
    by_thread = {}
    for task in tasks:
        by_thread.setdefault((task["pid"], task["tid"]), []).append(task)
    durations = []
    for fire in timers:
        for task in by_thread.get((fire["pid"], fire["tid"]), []):
            if task["ts"] <= fire["ts"] <= task["ts"] + task["dur"]:
                durations.append(task["dur"] / 1000)
                break
    return durations


def page_play(site_dir, seconds, seed):
    """CPU of Chromium's processes and the page's tick durations over seconds of play."""
    with Site(site_dir) as site, Chromium() as browser:
        page = browser.new_page()
        page.navigate(site.url("index.html?test"))
        page.wait_for(f"typeof {OBSERVER} === 'object' && {OBSERVER} !== null && {OBSERVER}.firstPaint",
                      "the page's first picture")
        page.tap("Enter")
        page.tap("Enter")
        has_durations = page.evaluate(f"typeof {OBSERVER}.tickDurations === 'function'")
        if has_durations:
            page.evaluate(f"{OBSERVER}.clearTickDurations()")
        pids = descendants(browser.proc.pid)
        renderers = [p for p in pids if "--type=renderer" in command_line(p)]
        before = {p: cpu_ns(p) for p in pids}
        start_ticks = page.evaluate(f"{OBSERVER}.ticks")
        start = time.monotonic()
        rng = random.Random(seed)

        def play():
            # The desktop run's play: a steering key held now and then; Enter after each leads back
            # into a level once the ball is lost (and does nothing in play with the ball moving).
            while time.monotonic() - start < seconds:
                key = rng.choice(["ArrowLeft", "ArrowRight", None])
                if key:
                    page.press(key)
                    time.sleep(0.2 + rng.random() * 0.5)
                    page.release(key)
                time.sleep(0.3 + rng.random() * 0.6)
                page.tap("Enter")

        wakes = [] if has_durations else timer_tasks(browser, page, seconds, play)
        if has_durations:
            play()
        wall = time.monotonic() - start
        after = {p: cpu_ns(p) for p in pids}
        ticks = page.evaluate(f"{OBSERVER}.ticks") - start_ticks
        durations = page.evaluate(f"{OBSERVER}.tickDurations()") if has_durations else wakes
        used = {p: after[p] - before[p] for p in pids}
        return {"all": 100 * sum(used.values()) / 1e9 / wall,
                "renderer": 100 * sum(used[p] for p in renderers) / 1e9 / wall,
                "durations": durations, "wall": wall, "ticks": ticks,
                "source": "tickDurations()" if has_durations else "traced tasks of a tick"}


# The page's floor, as bench/floor is the desktop's: a canvas of the client's size, a 40 ms timer
# redrawing a 32 x 32 square with putImageData.
FLOOR_PAGE = b"""<!doctype html><html><body><canvas id="torvan-canvas" width="420" height="416"></canvas><script>
const c = document.getElementById('torvan-canvas').getContext('2d'); let x = 0;
c.fillStyle = '#000080'; c.fillRect(0, 0, 420, 416); const square = c.createImageData(32, 32);
for (let i = 0; i < square.data.length; i += 4) { square.data[i] = 255; square.data[i + 3] = 255; }
window.torvanFloor = 0;
setInterval(() => { c.fillRect(x, 192, 32, 32); x = (x + 4) % 388; c.putImageData(square, x, 192); ++window.torvanFloor; }, 40);
</script></body></html>"""


def floor_play(seconds):
    """CPU of Chromium's processes over seconds with the floor page and the same keys."""
    folder = tempfile.mkdtemp(prefix="torvan-floor-")
    try:
        with open(os.path.join(folder, "index.html"), "wb") as f:
            f.write(FLOOR_PAGE)
        with Site(folder) as site, Chromium() as browser:
            page = browser.new_page()
            page.navigate(site.url("index.html"))
            page.wait_for("window.torvanFloor > 2", "the floor's timer")
            pids = descendants(browser.proc.pid)
            before = {p: cpu_ns(p) for p in pids}
            start = time.monotonic()
            rng = random.Random(1)
            while time.monotonic() - start < seconds:
                key = rng.choice(["ArrowLeft", "ArrowRight", None])
                if key:
                    page.press(key)
                    time.sleep(0.2 + rng.random() * 0.5)
                    page.release(key)
                time.sleep(0.3 + rng.random() * 0.6)
                page.tap("Enter")
            wall = time.monotonic() - start
            return 100 * sum(cpu_ns(p) - before[p] for p in pids) / 1e9 / wall
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))] if ordered else float("nan")


def desktop_run(desktop, seconds, seed):
    """The desktop build under Xvfb: its first paint, and CPU in play with keys from xdotool."""
    desktop = os.path.abspath(desktop)
    program = os.path.join(desktop, "torvan")
    work = tempfile.mkdtemp(prefix="torvan-bench-")
    shutil.copytree(os.path.join(desktop, "share", "torvan"), os.path.join(work, "game"))
    env = dict(os.environ, XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data", TORVAN_TRACE="1",
               QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    display = None
    for number in range(90, 140):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            display = number
            break
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env["DISPLAY"] = f":{display}"
    game = None
    try:
        deadline = time.monotonic() + DEADLINE
        while not os.path.exists(f"/tmp/.X11-unix/X{display}"):
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.01)
        trace = open(os.path.join(work, "trace.log"), "w")
        started_us = time.time() * 1e6
        game = subprocess.Popen([program], cwd=os.path.join(work, "game"), env=env, stdout=subprocess.DEVNULL,
                                stderr=trace)
        paint = None
        while paint is None:
            if time.monotonic() > deadline:
                raise RuntimeError("no first paint traced")
            with open(os.path.join(work, "trace.log")) as f:
                for line in f:
                    if line.startswith("first paint at "):
                        # The wall clock's microseconds at that paint.
                        paint = (int(line.split()[3]) - started_us) / 1000
                        break
            time.sleep(0.01)
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, check=False,  # noqa: E731
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = subprocess.run(["xdotool", "search", "--sync", "--pid", str(game.pid)], env=env,
                                capture_output=True, text=True, timeout=DEADLINE).stdout.split()[0]
        xdo("windowfocus", "--sync", window)
        xdo("key", "Return")
        time.sleep(0.3)
        xdo("key", "Return")
        before, xbefore = cpu_ns(game.pid), cpu_ns(xvfb.pid)
        start = time.monotonic()
        rng = random.Random(seed)
        while time.monotonic() - start < seconds:
            key = rng.choice(["Left", "Right", None])
            if key:
                xdo("keydown", key)
                time.sleep(0.2 + rng.random() * 0.5)
                xdo("keyup", key)
            time.sleep(0.3 + rng.random() * 0.6)
            # Back into a level when the ball was lost (ending, title, intro: three of them); in
            # play, with the ball moving, Enter does nothing.
            xdo("key", "Return")
        wall = time.monotonic() - start
        used, xused = cpu_ns(game.pid) - before, cpu_ns(xvfb.pid) - xbefore
        if os.environ.get("TORVAN_BENCH_SHOT"):
            subprocess.run(["import", "-window", "root", os.environ["TORVAN_BENCH_SHOT"]], env=env, check=False)
        return {"paint_ms": paint, "game": 100 * used / 1e9 / wall, "with_x": 100 * (used + xused) / 1e9 / wall}
    finally:
        for process in (game, xvfb):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(work, ignore_errors=True)


def desktop_title(desktop):
    out = tempfile.mkdtemp(prefix="torvan-title-")
    try:
        subprocess.run([os.path.join(desktop, "tests", "web", "web_desktop_frames"),
                        os.path.join(desktop, "share", "torvan"), out], check=True, capture_output=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), timeout=300)
        return Picture.read(os.path.join(out, "title.png"))
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    title = desktop_title(args.desktop)
    visits, plays, desktops = [], [], []
    for round_ in range(1, args.rounds + 1):
        visit = first_visit(args.site, title)
        visits.append(visit)
        print(f"round {round_}: first visit {visit['encoded']} bytes transferred ({visit['decoded']} uncompressed, "
              f"{visit['requests']} requests, {visit['failed']} failed), title's first pel {visit['title_ms']:.1f} ms"
              f" (page's mark: {visit['mark_ms']})", flush=True)
        play = page_play(args.site, args.seconds, round_)
        plays.append(play)
        d = play["durations"]
        print(f"round {round_}: page in play {play['all']:.2f} % of a core (renderer {play['renderer']:.2f} %), "
              f"{play['ticks']} ticks in {play['wall']:.1f} s; {len(d)} timed ({play['source']}): "
              f"p50 {percentile(d, 0.5):.3f} ms, p99 {percentile(d, 0.99):.3f} ms", flush=True)
        play["floor"] = floor_play(args.seconds)
        print(f"round {round_}: the floor page (canvas, 40 ms timer, a square) {play['floor']:.2f} % of a core",
              flush=True)
        desk = desktop_run(args.desktop, args.seconds, round_)
        desktops.append(desk)
        print(f"round {round_}: desktop first paint {desk['paint_ms']:.1f} ms, in play {desk['game']:.2f} % "
              f"(with the X server {desk['with_x']:.2f} %)", flush=True)
    print(f"\nfiles of the first visit: {' '.join(visits[0]['urls'])}")
    med = lambda values: statistics.median(values)  # noqa: E731
    all_ticks = [t for p in plays for t in p["durations"]]
    page_cpu, desk_cpu = med([p["all"] for p in plays]), med([d["with_x"] for d in desktops])
    rows = [
        ("first visit, bytes transferred (gzip)", f"{med([v['encoded'] for v in visits]) / 1e6:.3f} MB", "<= 2 MB"),
        ("  the same uncompressed", f"{med([v['decoded'] for v in visits]) / 1e6:.3f} MB", ""),
        ("navigation to the title's first pel", f"{med([v['title_ms'] for v in visits]):.1f} ms", "<= 1000 ms"),
        ("  desktop: start to first paint", f"{med([d['paint_ms'] for d in desktops]):.1f} ms", ""),
        ("tick in the page, p50", f"{percentile(all_ticks, 0.5):.3f} ms", ""),
        ("tick in the page, p99", f"{percentile(all_ticks, 0.99):.3f} ms", "<= 1 ms"),
        ("page CPU in play, all Chromium", f"{page_cpu:.2f} %", ""),
        ("  its renderer alone", f"{med([p['renderer'] for p in plays]):.2f} %", ""),
        ("  the floor page, all Chromium", f"{med([p['floor'] for p in plays]):.2f} %", ""),
        ("desktop CPU in play, game + X server", f"{desk_cpu:.2f} %", ""),
        ("  the game alone", f"{med([d['game'] for d in desktops]):.2f} %", ""),
        ("page / desktop CPU", f"{page_cpu / desk_cpu:.2f} x" if desk_cpu else "-", "<= 2 x"),
    ]
    print(f"\nmedians over {args.rounds} rounds, {args.seconds:.0f} s of play each; {len(all_ticks)} ticks timed")
    for name, value, aim in rows:
        print(f"  {name:<40} {value:>12}  {aim}")


if __name__ == "__main__":
    main()
