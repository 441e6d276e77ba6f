#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The web build in a real Chromium: the page against the desktop's pictures and files.

    tests/web/web_check.py --site build/web/site --desktop build/normal [--out DIR] [CASE ...]

--site is the static site scripts/web.sh builds; --desktop a normal build tree (its torvan,
share/torvan and tests/web/web_desktop_frames). The site is served on 127.0.0.1 on a port the
system picks; Chromium runs headless with a new profile. One line per case, then
"web: N passed, M failed"; exit 0 only when every case passed. On a failure the canvas and the
desktop's picture are kept in --out (default build/web-check) to look at.

The page's side is web/page/torvan-page.js: the canvas, the observer window.torvanTest that ?test
adds (the game's state, a held clock that ticks when asked, an intro or a score set as the
screenshot tour sets them), the menu's elements, the download links and the file input.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import DEADLINE, BrowserError, Chromium, Picture, Site  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# A desktop game: level 0 cleared, given up on level 1 after 4356 ticks, 174 checkpoints.
RECORDING = os.path.join(SOURCE, "tests", "fixtures", "replays", "given-up.tvr")
WIDTH, HEIGHT = 420, 416
CHECKPOINT = 25
# The page's parts, as the contract names them.
CANVAS = "#torvan-canvas"
OBSERVER = "window.torvanTest"
FILE_INPUT = "input[type=file]"
MENU_ITEM = "document.querySelector('.torvan-menu-item[data-id=\"{}\"]')"
# The menu's commands (resources/menu_ids.h).
MENU_NEW, MENU_SOUND_ON, MENU_SOUND_OFF = 1, 7, 8
# The game's phases (game/layout.h) as the observer's state() gives them.
PHASE_TITLE, PHASE_PLAYING, PHASE_INTRO, PHASE_ENDING = 0, 1, 4, 16
# Installed before the page's own scripts: every text the page shows the player in its notice line
# or a message box, each time it is shown, into window.__torvanSeen.
SEEN_SCRIPT = """
window.__torvanSeen = [];
(() => {
  const last = {};
  const look = () => {
    for (const [where, id, shown] of [['notice', 'torvan-notice', 'torvan-notice'], ['box', 'torvan-box-text', 'torvan-box']]) {
      const element = document.getElementById(id), frame = document.getElementById(shown);
      const text = element && frame && !frame.hidden ? element.textContent : null;
      if (text && text !== last[where]) window.__torvanSeen.push({where, text});
      last[where] = text;
    }
  };
  new MutationObserver(look).observe(document, {subtree: true, childList: true, characterData: true,
                                                attributes: true, attributeFilter: ['hidden']});
})();
"""
# Holds the clock the moment the page makes its observer, before the program starts.
HELD_SCRIPT = """
Object.defineProperty(window, 'torvanTest', {configurable: true, get() { return this.__torvanTest; },
                                             set(observer) { this.__torvanTest = observer; observer.holdClock(true); }});
"""
# Chromium's setting that refuses every site its storage, as a private window or a careful user's
# settings do: localStorage throws, IndexedDB fails to open.
STORAGE_REFUSED = {"profile": {"default_content_setting_values": {"cookies": 2}}}


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


class Run:
    def __init__(self, args):
        self.site_dir = os.path.abspath(args.site)
        self.desktop = os.path.abspath(args.desktop)
        self.out = os.path.abspath(args.out)
        self.program = os.path.join(self.desktop, "torvan")
        self.installation = os.path.join(self.desktop, "share", "torvan")
        self.refs = os.path.join(self.out, "desktop")
        self.files = os.path.join(self.out, "files")
        self.index = {}
        self.end = {}
        self.name_cells = []
        self.lost_after = None

    # The desktop's side.
    def desktop_pictures(self):
        tool = os.path.join(self.desktop, "tests", "web", "web_desktop_frames")
        shutil.rmtree(self.refs, ignore_errors=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        done = subprocess.run([tool, self.installation, self.refs, RECORDING], env=env, capture_output=True,
                              text=True, timeout=300)
        if done.returncode != 0:
            raise CheckFailed(f"web_desktop_frames failed ({done.returncode}): {done.stderr[-2000:]}")
        with open(os.path.join(self.refs, "index.txt")) as f:
            for line in f:
                name, *fields = line.split()
                if name == "cell":
                    self.name_cells.append((int(fields[0]), int(fields[1])))
                    continue
                if name == "lost":
                    self.lost_after = int(fields[0])
                    continue
                values = dict(field.split("=", 1) for field in fields)
                if name == "end":
                    self.end = {k: int(v) for k, v in values.items()}
                else:
                    self.index[name] = {k: int(v) for k, v in values.items()}

    def reference(self, name):
        return Picture.read(os.path.join(self.refs, name + ".png"))

    def native_verify(self, path, cwd=None):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        home = tempfile.mkdtemp(prefix="torvan-verify-")
        env.update(XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data")
        try:
            done = subprocess.run([self.program, "--verify", path], cwd=cwd or self.installation, env=env,
                                  capture_output=True, text=True, timeout=DEADLINE)
        finally:
            shutil.rmtree(home, ignore_errors=True)
        return done.returncode, done.stdout.strip(), done.stderr.strip()


class Game:
    """One page of the game in a browser context of its own (storage apart from other cases)."""

    def __init__(self, run, browser, site, query="", context=True, held=False):
        """query: more of the URL's query ("replay=/test/recording.tvr"); the observer's "test" is
        always there. held: the clock held from the start, before the program runs."""
        self.run = run
        self.browser = browser
        self.site = site
        self.context = browser.new_context() if context else None
        self.page = browser.new_page(self.context)
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": SEEN_SCRIPT})
        if held:
            self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": HELD_SCRIPT})
        self.requests_mark = browser.mark()
        self.url = site.url("index.html") + "?test" + ("&" + query if query else "")
        self.page.navigate(self.url)

    def observer(self):
        self.page.wait_for(f"typeof {OBSERVER} === 'object' && {OBSERVER} !== null",
                           "the page's test observer window.torvanTest")

    def call(self, expression):
        self.observer()
        return self.page.evaluate(f"{OBSERVER}.{expression}")

    def state(self):
        """The game's state as the observer gives it, once the program has painted its window
        (before that the program's exports are not there to ask)."""
        self.observer()
        self.page.wait_for(f"{OBSERVER}.firstPaint", "the program's first picture in the page")
        return self.page.wait_for(f"{OBSERVER}.state()", "the game's window in the page")

    def canvas(self):
        shrunk = self.page.canvas_picture(CANVAS, WIDTH, HEIGHT)
        check(shrunk is not None, "the canvas is not 420 x 416 times a whole factor in squares of one colour")
        return shrunk

    def keep(self, picture, name):
        os.makedirs(self.run.out, exist_ok=True)
        picture.write(os.path.join(self.run.out, "web-" + name + ".png"))

    def expect_frame(self, name, now=False):
        """Waits until the canvas shows the desktop's picture NAME (now: compares once)."""
        wanted = self.run.reference(name)
        deadline = time.monotonic() + DEADLINE
        while True:
            try:
                got = self.canvas()
            except (BrowserError, CheckFailed):
                got = None
            if got is not None and got == wanted:
                return
            if now or time.monotonic() > deadline:
                if got is None:
                    raise CheckFailed(f"{name}: no canvas of the game's size on the page")
                self.keep(got, name)
                count, first = got.differences(wanted)
                raise CheckFailed(f"{name}: {count} pels differ from the desktop's (first at {first}); "
                                  f"kept as {self.run.out}/web-{name}.png; the page's state: {self.state_now()}")
            time.sleep(0.02)

    def state_now(self):
        """The observer's state and tick count as they are, for a failure's message."""
        return self.page.evaluate(f"""(() => {{ try {{ return {{state: {OBSERVER}.state(), ticks: {OBSERVER}.ticks,
            focus: document.hasFocus(), hidden: document.hidden}}; }} catch (e) {{ return String(e); }} }})()""")

    def wait_state(self, test, what):
        deadline = time.monotonic() + DEADLINE
        while True:
            state = self.state()
            if test(state):
                return state
            if time.monotonic() > deadline:
                raise CheckFailed(f"{what} did not come (state: {state})")
            time.sleep(0.02)

    def ticks_now(self):
        """The game's ticks so far, as the page counts them."""
        self.observer()
        return self.page.evaluate(f"{OBSERVER}.ticks")

    def hold_clock(self):
        self.call("holdClock(true)")

    def ticks(self, count):
        self.call(f"tick({count})")

    def menu(self, title, item):
        """Opens the menu bar's TITLE with a click and clicks its item with that command id."""
        self.page.click_found(f"""Array.from(document.querySelectorAll('.torvan-menu-title'))
            .find(e => e.textContent.trim() === {title!r})""", f"the menu {title}")
        self.page.click_found(MENU_ITEM.format(item), f"the item {item} of {title}")

    @staticmethod
    def checked(item):
        return f"({MENU_ITEM.format(item)}.getAttribute('aria-checked') === 'true')"

    def seen(self):
        """What the page has shown the player since it was last loaded: [{where, text}]."""
        return self.page.evaluate("window.__torvanSeen")

    @staticmethod
    def shown_texts():
        """An expression: every text the page has shown the player (its notice, its boxes, what the
        program printed), as a list."""
        return f"""(() => {{ const t = {OBSERVER} || {{}}; const n = document.getElementById('torvan-notice');
            return [].concat(n && !n.hidden ? [n.textContent] : [], (t.boxes || []).map(b => b.text),
                             t.messages || []); }})()"""

    def foreign_requests(self):
        urls = [r["request"]["url"] for r in self.browser.events_of("Network.requestWillBeSent", self.requests_mark,
                                                                    self.page.session)]
        return [u for u in urls if not (u.startswith(self.site.origin + "/") or u.startswith(("data:", "blob:")))]

    def storage(self):
        """Everything the origin keeps: localStorage's pairs and each IndexedDB store's records."""
        return self.page.evaluate(self.storage_expression())

    @staticmethod
    def stored_text(path):
        """An expression: a promise of the text of the home folder's file PATH as the browser's
        storage keeps it (the IndexedDB store of /home/web_user), '' when it is not there."""
        return f"""(async () => {{ const s = await ({Game.storage_expression()});
            for (const records of Object.values(s.idb || {{}})) for (const [key, value] of records)
                if (key === '/home/web_user/' + {json.dumps(path)}) {{ const c = JSON.parse(value).contents || '';
                    return String.fromCharCode(...c.split(',').filter(Boolean).map(Number)); }}
            return ''; }})()"""

    @staticmethod
    def storage_expression():
        return ("""(async () => {
            const out = {local: {}, session: {}, idb: {}};
            for (const [name, store] of [['local', () => localStorage], ['session', () => sessionStorage]]) {
                try { const s = store(); for (let i = 0; i < s.length; ++i) out[name][s.key(i)] = s.getItem(s.key(i)); }
                catch (e) { out[name] = 'refused: ' + e.name; }
            }
            try {
                for (const info of await indexedDB.databases()) {
                    const db = await new Promise((ok, no) => { const r = indexedDB.open(info.name);
                        r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); });
                    for (const name of db.objectStoreNames) {
                        const store = db.transaction(name).objectStore(name);
                        const [keys, values] = await Promise.all([store.getAllKeys(), store.getAll()]
                            .map(r => new Promise(ok => { r.onsuccess = () => ok(r.result); })));
                        // Bytes as numbers; the times a store writes are left out: only what is kept counts.
                        const plain = (key, v) => ArrayBuffer.isView(v) ? Array.from(new Uint8Array(v.buffer,
                            v.byteOffset, v.byteLength)).join(',') : v instanceof ArrayBuffer ?
                            Array.from(new Uint8Array(v)).join(',') : (key === 'timestamp' || key === 'mtime') ? 0 : v;
                        out.idb[info.name + '/' + name] = keys.map((k, i) => [String(k), JSON.stringify(values[i], plain)]);
                    }
                    db.close();
                }
            } catch (e) { out.idb = 'refused: ' + e.name; }
            return out;
        })()""")

    def close(self):
        errors = self.page.page_errors()
        self.page.close()
        if self.context:
            self.browser.send("Target.disposeBrowserContext", {"browserContextId": self.context})
        return errors


# The cases. Each takes the run, a browser and the site; raises CheckFailed (or anything) to fail.
CASES = []


def case(title):
    def register(function):
        CASES.append((function.__name__, title, function))
        return function
    return register


@case("the title, level 0's intro and its parked play frame as the desktop draws them (real keys)")
def first_screens(run, browser, site):
    game = Game(run, browser, site)
    game.expect_frame("title")
    game.page.tap("Enter")
    game.expect_frame("intro-0")
    # Held: the release launches the ball.
    game.page.press("Enter")
    game.expect_frame("play-0-parked")
    game.page.release("Enter")
    foreign = game.foreign_requests()
    errors = game.close()
    check(not foreign, f"the page loaded from another origin: {foreign}")
    check(not errors, f"the page threw: {errors}")


@case("each level's intro and a play frame 40 ticks after the launch, pel for pel")
def level_screens(run, browser, site):
    game = Game(run, browser, site)
    game.expect_frame("title")
    # Held from here: a tick comes only when asked for. Keys and asked ticks are handled in the
    # order they were given; what the observer sets directly waits for the state it needs.
    game.hold_clock()
    game.page.tap("Enter")
    game.wait_state(lambda s: s["phase"] == PHASE_INTRO, "level 0's intro")
    game.expect_frame("intro-0")
    for level in range(1, 6):
        check(game.call(f"showIntro({level})"), f"showIntro({level}) refused")
        game.expect_frame(f"intro-{level}")
    game.call("showIntro(0)")
    game.expect_frame("intro-0")
    game.page.press("Enter")
    game.wait_state(lambda s: s["phase"] == PHASE_PLAYING, "level 0 in play")
    game.ticks(1)
    game.expect_frame("play-0-parked")
    game.ticks(49)
    game.expect_frame("play-0-parked", now=True)
    game.page.release("Enter")
    game.ticks(40)
    check(not game.state()["paused"], f"the game paused by itself: {game.state_now()}")
    game.expect_frame("play-0-launched", now=True)
    for level in range(1, 5):
        # File, New: a new game, then the level's intro as the desktop's pictures were made.
        game.menu("File", MENU_NEW)
        game.wait_state(lambda s: s["phase"] == PHASE_INTRO and s["level"] == 0, "a new game's intro")
        game.call(f"showIntro({level})")
        game.expect_frame(f"intro-{level}")
        game.page.tap("Enter")
        game.ticks(40)
        state = game.state()
        check(state["phase"] == PHASE_PLAYING and state["level"] == level, f"level {level} is not in play: {state}")
        game.expect_frame(f"play-{level}", now=True)
    errors = game.close()
    check(not errors, f"the page threw: {errors}")


@case("the desktop's recording replayed in the page: its frames at every checkpoint, its level and score")
def replay_frames(run, browser, site):
    game = Game(run, browser, site, "replay=/test/recording.tvr", held=True)
    game.observer()
    compared = 0
    state = game.state()
    check(state["replay"]["state"] == "playing" and state["replay"]["ticks"] == 0,
          f"the replay is not waiting at its start: {state}")
    while state["replay"]["state"] == "playing":
        # Tick by tick to the next checkpoint's tick (or the end), in one call to the page.
        state = game.page.evaluate(f"""(async () => {{ const t = {OBSERVER};
            const at = () => t.state().replay;
            do await t.tick(1); while (at().state === 'playing' && (at().ticks === 0 || at().ticks % {CHECKPOINT} !== 0));
            return t.state(); }})()""")
        tick = state["replay"]["ticks"]
        if state["replay"]["state"] == "playing":
            check(f"replay-{tick}" in run.index, f"the page's replay is at tick {tick}, the desktop's never was")
            game.expect_frame(f"replay-{tick}", now=True)
            compared += 1
    check((state["level"], state["score"], state["replay"]["state"], state["replay"]["ticks"]) ==
          (run.end["level"], run.end["score"], "finished", run.end["ticks"]),
          f"the page's replay ended at {state}; the desktop's at {run.end}")
    game.expect_frame("replay-end", now=True)
    checkpoints = sum(1 for name in run.index if name.startswith("replay-") and name != "replay-end")
    check(compared == checkpoints, f"{compared} of the desktop's {checkpoints} checkpoint frames compared")
    banner = game.page.evaluate("document.title")
    check("(finished: Esc closes)" in banner, f"the page's title at the end: {banner!r}")
    errors = game.close()
    check(not errors, f"the page threw: {errors}")
    return (f"{compared} checkpoint frames and the end equal; ended as the desktop's: level "
            f"{run.end['level']}, score {run.end['score']}, {run.end['ticks']} ticks")


@case("a game steered by real keys in the page, its recording downloaded: torvan --verify passes it")
def played_game_verifies(run, browser, site):
    game = Game(run, browser, site)
    folder = tempfile.mkdtemp(prefix="torvan-downloads-")
    try:
        game.page.allow_downloads(folder)
        game.expect_frame("title")
        game.page.tap("Enter")
        game.expect_frame("intro-0")
        game.page.tap("Enter")
        # Steered both ways for a few seconds of the page's own clock, then given up.
        for key in ("ArrowLeft", "ArrowRight", "ArrowLeft"):
            start = game.ticks_now()
            game.page.press(key)
            game.page.wait_for(f"{OBSERVER}.ticks >= {start + 50}", f"50 ticks with {key} held")
            game.page.release(key)
        game.page.tap("Escape")
        since = game.page.mark()
        game.page.click_element("#torvan-download-last")
        path = game.page.wait_download(since, folder)
        status, out, err = run.native_verify(path)
        check(status == 0, f"torvan --verify {os.path.basename(path)}: exit {status}: {out} {err}")
        check(" level 0," in out and "all " in out and "checkpoints matched" in out, f"the verification said: {out}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        errors = game.close()
    check(not errors, f"the page threw: {errors}")
    return "torvan --verify: " + out.split(": ", 1)[-1]


@case("the sound switch, turned on and off from the page's menu, survives a reload each time")
def sound_switch_kept(run, browser, site):
    game = Game(run, browser, site)
    game.expect_frame("title")
    on, off = game.checked(MENU_SOUND_ON), game.checked(MENU_SOUND_OFF)
    # No sound stored means off, as on the desktop.
    check(game.page.evaluate(f"{off} && !{on}"), "a new visitor's sound is not off")
    for item, wanted, unwanted, word in ((MENU_SOUND_ON, on, off, "on"), (MENU_SOUND_OFF, off, on, "off")):
        game.menu("Sound", item)
        game.page.wait_for(f"{wanted} && !{unwanted}", f"the check mark on Sound, {word}")
        # Kept once the profile in the storage says so.
        game.page.wait_for(f"(async () => /sound=({item == MENU_SOUND_ON and 1 or 0})\\b/"
                           f".test(await {game.stored_text('.config/torvan/torvan.ini')}))()",
                           f"sound {word} in the stored profile")
        game.page.reload()
        game.expect_frame("title")
        check(game.page.evaluate(f"{wanted} && !{unwanted}"), f"after the reload the sound is not {word}")
    errors = game.close()
    check(not errors, f"the page threw: {errors}")


@case("a new high score and its name, picked on the grid with the mouse, survive a reload")
def high_score_kept(run, browser, site):
    game = Game(run, browser, site)
    game.expect_frame("title")
    game.hold_clock()
    game.page.tap("Enter")
    game.page.tap("Enter")
    game.wait_state(lambda s: s["phase"] == PHASE_PLAYING, "level 0 in play")
    check(game.call("setScore(1234)"), "setScore refused")
    # The paddle sent away until the ball is lost: the ending asks for a name.
    game.page.press("ArrowLeft")
    ticks = 0
    while game.state()["phase"] == PHASE_PLAYING and ticks < 10000:
        game.ticks(1)
        ticks += 1
    game.page.release("ArrowLeft")
    check(ticks == run.lost_after, f"the ball was lost after {ticks} ticks, on the desktop after {run.lost_after}")
    game.expect_frame("name-entry")
    for cell in run.name_cells:
        x, y = game.page.canvas_point(CANVAS, cell[0], cell[1], WIDTH, HEIGHT)
        game.page.click(x, y)
    game.expect_frame("hall-stored")
    # The desktop's score at that ending, with its name, in the stored profile.
    score = run.index["hall-stored"]["score"]
    game.page.wait_for(f"(async () => /hscore={score}\\b/.test(await {game.stored_text('.config/torvan/torvan.ini')}))()",
                       f"the high score {score} in the stored profile")
    game.page.reload()
    game.expect_frame("title")
    game.hold_clock()
    game.page.tap("Enter")
    game.page.tap("Enter")
    game.wait_state(lambda s: s["phase"] == PHASE_PLAYING, "level 0 in play after the reload")
    game.page.tap("Escape")
    game.expect_frame("hall-after-reload")
    errors = game.close()
    check(not errors, f"the page threw: {errors}")


def damaged_copies():
    """Refused files: (name, bytes). The desktop's message for each is what the page must show."""
    with open(RECORDING, "rb") as f:
        good = f.read()
    flipped = bytearray(good)
    flipped[len(good) // 2] ^= 0x40
    # A text file beside the recordings: a replay script, not a recording.
    with open(os.path.join(SOURCE, "tests", "fixtures", "replays", "level0.txt"), "rb") as f:
        text = f.read()
    return [("damaged.tvr", bytes(flipped)), ("cut.tvr", good[:len(good) // 3]), ("level0.txt", text)]


@case("damaged recordings opened in the page (picked, dropped): the desktop's message each, nothing stored")
def refused_files(run, browser, site):
    game = Game(run, browser, site)
    folder = tempfile.mkdtemp(prefix="torvan-refused-")
    try:
        # A game first: its recording is what the player has kept, and must stay as it is.
        game.expect_frame("title")
        game.page.tap("Enter")
        game.expect_frame("intro-0")
        game.page.tap("Enter")
        start = game.ticks_now()
        game.page.wait_for(f"{OBSERVER}.ticks >= {start + 30}", "30 ticks of play")
        game.page.tap("Escape")
        game.page.wait_for("!document.getElementById('torvan-download-last').hidden", "the last game's download")
        # Settled: the hall's table itself, not its temporary before the rename has been stored.
        before = game.page.wait_for(f"""(async () => {{ const s = await ({game.storage_expression()});
            const t = JSON.stringify(s);
            return t.includes('replays/last.tvr') && t.includes('hall/hall.txt"') && !t.includes('.tmp-') ? s : null;
            }})()""", "the last game's recording and the hall of fame in the storage")
        for (name, data), how in zip(damaged_copies(), ("picked", "dropped", "picked")):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            status, _, err = run.native_verify(name, cwd=folder)
            check(status == 2 and err.startswith("torvan: "), f"the desktop took {name}: {status} {err}")
            expected = err[len("torvan: "):]
            if how == "picked":
                game.page.set_input_files(FILE_INPUT, [path])
            else:
                x, y = game.page.canvas_point(CANVAS, WIDTH // 2, HEIGHT // 2, WIDTH, HEIGHT)
                game.page.drop_files(x, y, [path])
            try:
                game.page.wait_for(f"{game.shown_texts()}.some(t => t.includes({json.dumps(expected)}))",
                                   f"the message for {name}")
            except BrowserError as problem:
                raise CheckFailed(f"{name} ({how}): the desktop says {expected!r}; the page shows "
                                  f"{game.page.evaluate(game.shown_texts())!r} ({problem})") from problem
            check(game.page.evaluate(f"{OBSERVER}.exitStatus") == 2,
                  f"{name}: the program's end status in the page is {game.page.evaluate(f'{OBSERVER}.exitStatus')}"
                  ", not the desktop's 2")
            # The page again, as the player comes back to it: a game as before.
            game.page.navigate(game.url)
            game.expect_frame("title")
        game.page.tap("Enter")
        game.expect_frame("intro-0")
        after = game.storage()
        check(before == after, f"opening refused files changed the storage: {before} -> {after}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        errors = game.close()
    check(not errors, f"the page threw: {errors}")


def run_refused_storage(run, site):
    with Chromium(prefs=STORAGE_REFUSED) as browser:
        game = Game(run, browser, site, context=False)
        check(game.page.evaluate("(() => { try { localStorage.length; return false; } catch (e) { return true; } })()"),
              "this browser lets the page keep its storage: the case tests nothing")
        game.expect_frame("title")
        game.page.tap("Enter")
        game.expect_frame("intro-0")
        game.page.press("Enter")
        game.expect_frame("play-0-parked")
        game.page.release("Enter")
        # Three games given up: each would store its recording, the first its settings too.
        for _ in range(3):
            start = game.ticks_now()
            game.page.wait_for(f"{OBSERVER}.ticks >= {start + 25}", "25 ticks of play")
            game.page.tap("Escape")
            game.expect_frame("give-up")
            game.page.tap("Enter")
            game.expect_frame("title")
            game.page.tap("Enter")
            game.expect_frame("intro-0")
            game.page.tap("Enter")
        seen = game.seen()
        check(len(seen) == 1 and "nothing" in seen[0]["text"],
              f"the player was told {len(seen)} times, not once, that nothing is kept: {seen}")
        errors = game.close()
        check(not errors, f"the page threw: {errors}")
    return f"told: {seen[0]['text']}"


@case("storage the browser refuses: play goes on, the player is told once that nothing is kept")
def refused_storage(run, browser, site):
    return run_refused_storage(run, site)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--out", default=os.path.join(SOURCE, "build", "web-check"))
    parser.add_argument("cases", nargs="*", help="names of the cases to run (default: all)")
    args = parser.parse_args()
    run = Run(args)
    os.makedirs(run.out, exist_ok=True)
    check(os.path.isfile(os.path.join(run.site_dir, "index.html")), f"no index.html in {run.site_dir}")
    run.desktop_pictures()
    extra = {"/test/recording.tvr": RECORDING}
    passed = failed = 0
    chosen = [c for c in CASES if not args.cases or c[0] in args.cases]
    with Site(run.site_dir, extra) as site, Chromium() as browser:
        print(f"web: {browser.version['product']}, site {site.origin}", flush=True)
        for name, title, function in chosen:
            start = time.monotonic()
            try:
                detail = function(run, browser, site)
                passed += 1
                print(f"  ok      {name}: {title} ({time.monotonic() - start:.1f} s)", flush=True)
                if detail:
                    print(f"          {detail}", flush=True)
            except Exception as problem:  # noqa: BLE001 - every failure is reported and counted
                failed += 1
                print(f"  FAILED  {name}: {title} ({time.monotonic() - start:.1f} s)\n          {problem}", flush=True)
                if not isinstance(problem, CheckFailed):
                    traceback.print_exc(limit=4, file=sys.stdout)
    print(f"web: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
