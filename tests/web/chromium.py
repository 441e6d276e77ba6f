# SPDX-License-Identifier: MIT
"""Debian's Chromium, headless, driven through its DevTools protocol over a pipe; a static file
server on 127.0.0.1; PNG reading and writing. Python's standard library only.

    with Chromium() as browser, Site(folder) as site:
        page = browser.new_page()
        page.navigate(site.url("index.html"))
        page.wait_for("document.readyState === 'complete'")
        page.press("Enter"); page.release("Enter")     # real key events, as a keyboard gives them
        picture = page.canvas_picture("canvas")        # a Picture of the canvas's own pels

Every wait polls for its state until a deadline (DEADLINE seconds, which a loaded two-core machine
meets); nothing sleeps a fixed time.
"""
import base64
import gzip
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

DEADLINE = 60.0
POLL = 0.02


class BrowserError(Exception):
    pass


# What an evaluation meets while the page navigates: its context destroyed or not there yet.
TRANSIENT = ("Execution context was destroyed", "Cannot find context with specified id",
             "Inspected target navigated or closed", "Cannot find default execution context")


def find_chromium():
    """TORVAN_CHROMIUM when set, else chromium (or chromium-browser) on the PATH."""
    named = os.environ.get("TORVAN_CHROMIUM")
    if named:
        found = shutil.which(named)
        if not found:
            raise BrowserError(f"TORVAN_CHROMIUM={named} is not a program")
        return found
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise BrowserError("chromium is not installed (Debian: apt-get install chromium)")


class Chromium:
    """One headless browser with a profile folder of its own, deleted when it closes.

    prefs: a dictionary written as the profile's Preferences before the start (content settings).
    """

    def __init__(self, binary=None, prefs=None, extra_args=(), log_name="chromium.log"):
        self.binary = binary or find_chromium()
        self.profile = tempfile.mkdtemp(prefix="torvan-chromium-")
        if prefs is not None:
            os.makedirs(os.path.join(self.profile, "Default"))
            with open(os.path.join(self.profile, "Default", "Preferences"), "w") as f:
                json.dump(prefs, f)
        args = [self.binary, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--remote-debugging-pipe", "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root; as anyone else it stays on.
            args.append("--no-sandbox")
        if not os.access("/dev/shm", os.W_OK | os.X_OK):
            # A bare root (a chroot, a container) may have no /dev/shm: shared memory in /tmp.
            args.append("--disable-dev-shm-usage")
        args += list(extra_args)
        args.append("about:blank")
        # The browser reads commands on its fd 3 and writes answers on its fd 4.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        self.log_path = os.path.join(self.profile, log_name)
        log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            ["/bin/bash", "-c", 'exec "$@" 3<&"$TORVAN_FD_IN" 4>&"$TORVAN_FD_OUT"', "bash"] + args,
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(to_browser_r, from_browser_w),
            env=dict(os.environ, TORVAN_FD_IN=str(to_browser_r), TORVAN_FD_OUT=str(from_browser_w)))
        log.close()
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._lock = threading.Condition()
        self._next_id = 0
        self._answers = {}
        self.events = []
        self._closed_reason = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.version = self.send("Browser.getVersion")
        self.send("Target.setDiscoverTargets", {"discover": True})

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._closed_reason = "the browser closed its pipe"
                    self._lock.notify_all()
                return
            pending += chunk
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                data = json.loads(message)
                with self._lock:
                    if "id" in data:
                        self._answers[data["id"]] = data
                    else:
                        data["_at"] = time.monotonic()
                        self.events.append(data)
                    self._lock.notify_all()

    def send(self, method, params=None, session=None, timeout=DEADLINE):
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        try:
            while data:
                data = data[os.write(self._to_browser, data):]
        except OSError as problem:
            raise BrowserError(f"{method}: the browser is gone ({problem}); its log: {self.log_tail()}") from None
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._answers:
                if self._closed_reason:
                    raise BrowserError(f"{method}: {self._closed_reason}; log: {self.log_tail()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"{method}: no answer in {timeout:.0f} s")
                self._lock.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise BrowserError(f"{method}: {answer['error'].get('message')} {answer['error'].get('data', '')}")
        return answer.get("result", {})

    def mark(self):
        """A place in the event list: wait_event looks only at events after it."""
        with self._lock:
            return len(self.events)

    def wait_event(self, method, since=0, session=None, where=lambda params: True, timeout=DEADLINE):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for event in self.events[since:]:
                    if event.get("method") == method and (session is None or event.get("sessionId") == session) \
                            and where(event.get("params", {})):
                        return event["params"]
                if self._closed_reason:
                    raise BrowserError(f"waiting for {method}: {self._closed_reason}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"no {method} event in {timeout:.0f} s")
                self._lock.wait(left)

    def events_of(self, method, since=0, session=None):
        with self._lock:
            return [e["params"] for e in self.events[since:]
                    if e.get("method") == method and (session is None or e.get("sessionId") == session)]

    def new_context(self):
        """A browser context of its own: cookies and storage apart from every other page's."""
        return self.send("Target.createBrowserContext", {"disposeOnDetach": True})["browserContextId"]

    def new_page(self, context=None, width=1000, height=1000):
        params = {"url": "about:blank"}
        if context:
            params["browserContextId"] = context
        target = self.send("Target.createTarget", params)["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, target, session, context, width, height)

    def log_tail(self, lines=20):
        try:
            with open(self.log_path, "rb") as f:
                return b"\n".join(f.read().splitlines()[-lines:]).decode(errors="replace")
        except OSError:
            return ""

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send("Browser.close", timeout=10)
            except BrowserError:
                pass
            try:
                self.proc.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)


# Keys by the name the DOM gives them: (key, code, Windows virtual key, text typed).
KEYS = {
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Space": (" ", "Space", 32, " "),
    "Escape": ("Escape", "Escape", 27, ""),
    "Backspace": ("Backspace", "Backspace", 8, ""),
    "Tab": ("Tab", "Tab", 9, ""),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, ""),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, ""),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, ""),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, ""),
    "Home": ("Home", "Home", 36, ""),
    "End": ("End", "End", 35, ""),
    "F1": ("F1", "F1", 112, ""),
    "F2": ("F2", "F2", 113, ""),
    "F11": ("F11", "F11", 122, ""),
}
for _letter in "abcdefghijklmnopqrstuvwxyz":
    KEYS[_letter] = (_letter, "Key" + _letter.upper(), ord(_letter.upper()), _letter)
for _digit in "0123456789":
    KEYS[_digit] = (_digit, "Digit" + _digit, ord(_digit), _digit)
KEYS[","] = (",", "Comma", 188, ",")
KEYS["."] = (".", "Period", 190, ".")


KEYS_SEEN_SCRIPT = """
window.__torvanKeysSeen = 0;
for (const kind of ['keydown', 'keyup']) window.addEventListener(kind, () => { ++window.__torvanKeysSeen; });
"""


class Page:
    def __init__(self, browser, target, session, context, width, height):
        self.browser = browser
        self.target = target
        self.session = session
        self.context = context
        for domain in ("Page", "Runtime", "Network", "DOM"):
            self.send(domain + ".enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        # Headless pages have no window with the focus; the page is told it has it, as the tab in
        # front of a player has.
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        # The browser may answer a key event before the page's handlers have run it: a count of the
        # key events that reached the window, after the document's own handlers, lets a key wait
        # until the page has had it.
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": KEYS_SEEN_SCRIPT})
        self._keys_sent = 0
        self.exceptions_mark = browser.mark()

    def send(self, method, params=None, timeout=DEADLINE):
        return self.browser.send(method, params, session=self.session, timeout=timeout)

    def mark(self):
        return self.browser.mark()

    def wait_event(self, method, since=0, where=lambda params: True, timeout=DEADLINE):
        return self.browser.wait_event(method, since, self.session, where, timeout)

    def events_of(self, method, since=0):
        return self.browser.events_of(method, since, self.session)

    def navigate(self, url, wait_load=True):
        since = self.mark()
        self._keys_sent = 0
        answer = self.send("Page.navigate", {"url": url})
        if answer.get("errorText"):
            raise BrowserError(f"navigating to {url}: {answer['errorText']}")
        if wait_load:
            self.wait_event("Page.loadEventFired", since)
        return answer

    def reload(self):
        since = self.mark()
        self._keys_sent = 0
        self.send("Page.reload", {"ignoreCache": False})
        self.wait_event("Page.loadEventFired", since)

    def evaluate(self, expression, await_promise=True):
        answer = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise})
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"{expression[:120]}: {text}")
        return answer["result"].get("value")

    def wait_for(self, expression, what=None, timeout=DEADLINE):
        """Polls the expression until it is truthy; its value. Raises with the last value."""
        deadline = time.monotonic() + timeout
        value = None
        while True:
            try:
                value = self.evaluate(expression)
            except BrowserError as problem:
                # The page may be navigating (it reloads to play an opened file): its old context is
                # gone before the new one answers. Anything else is a real error.
                if not any(word in str(problem) for word in TRANSIENT) or time.monotonic() > deadline:
                    raise
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"{what or expression} did not come in {timeout:.0f} s (last: {value!r})")
            time.sleep(POLL)

    def page_errors(self):
        """Uncaught exceptions the page has thrown since it was opened."""
        return [e["exceptionDetails"].get("exception", {}).get("description") or e["exceptionDetails"].get("text")
                for e in self.events_of("Runtime.exceptionThrown", self.exceptions_mark)]

    # Input: what a keyboard and a mouse give, through the browser's own input pipeline.
    def _key(self, kind, name, repeat=False):
        key, code, vk, text = KEYS[name]
        params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "autoRepeat": repeat}
        if kind == "keyDown" and text:
            params["text"] = text
            params["unmodifiedText"] = text
        elif kind == "keyDown":
            params["type"] = "rawKeyDown"
        self.send("Input.dispatchKeyEvent", params)
        self._keys_sent += 1
        self.wait_for(f"window.__torvanKeysSeen === undefined || window.__torvanKeysSeen >= {self._keys_sent}",
                      f"the page's handling of {kind} {name}")

    def press(self, name, repeat=False):
        self._key("keyDown", name, repeat)

    def release(self, name):
        self._key("keyUp", name)

    def tap(self, name):
        self.press(name)
        self.release(name)

    def type_text(self, text):
        for ch in text:
            self.tap(ch.lower() if ch.lower() in KEYS else ch)

    def mouse(self, kind, x, y, clicks=1):
        params = {"type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" else "none",
                  "clickCount": clicks if kind != "mouseMoved" else 0}
        if kind == "mousePressed":
            params["buttons"] = 1
        self.send("Input.dispatchMouseEvent", params)

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def click_element(self, selector):
        self.click_found(f"document.querySelector({json.dumps(selector)})", selector)

    def click_found(self, element, what):
        """A real click in the middle of the element the expression finds, once it is visible."""
        box = self.wait_for(f"""(() => {{ const e = {element};
            if (!e) return null; const r = e.getBoundingClientRect();
            return r.width > 0 && r.height > 0 ? [r.left + r.width / 2, r.top + r.height / 2] : null; }})()""",
                            f"a visible {what}")
        self.click(box[0], box[1])

    def canvas_point(self, selector, x, y, width, height):
        """The page's point over client pel (x, y), origin top left, of a canvas showing width x height."""
        rect = self.evaluate(f"""(() => {{ const r = document.querySelector({json.dumps(selector)})
            .getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }})()""")
        return rect[0] + (x + 0.5) * rect[2] / width, rect[1] + (y + 0.5) * rect[3] / height

    def canvas_picture(self, selector, width=None, height=None):
        """The canvas's own pels (its backing store) as an RGB Picture. With width and height: the
        canvas shrunk by its whole factor to that size, or None when it is not that size times a
        whole factor in squares of one colour each (the shrinking runs in the page: it is quick)."""
        found = self.evaluate(f"""(() => {{
            const c = document.querySelector({json.dumps(selector)});
            if (!c) return null;
            const ctx = c.getContext('2d');
            if (!ctx) return {{w: c.width, h: c.height, png: c.toDataURL('image/png')}};
            const d = ctx.getImageData(0, 0, c.width, c.height).data;
            let W = c.width, H = c.height, k = 1;
            if ({json.dumps(width)} !== null) {{
                W = {json.dumps(width)}; H = {json.dumps(height)}; k = c.width / W;
                if (!Number.isInteger(k) || k < 1 || c.height !== H * k) return {{w: c.width, h: c.height, scaled: false}};
            }}
            const out = new Uint8Array(W * H * 3);
            for (let y = 0; y < H; ++y) for (let x = 0; x < W; ++x) {{
                const at = ((y * k) * c.width + x * k) * 4, o = (y * W + x) * 3;
                for (let dy = 0; dy < k; ++dy) for (let dx = 0; dx < k; ++dx) {{
                    const p = ((y * k + dy) * c.width + x * k + dx) * 4;
                    if (d[p] !== d[at] || d[p + 1] !== d[at + 1] || d[p + 2] !== d[at + 2])
                        return {{w: c.width, h: c.height, scaled: false}};
                }}
                out[o] = d[at]; out[o + 1] = d[at + 1]; out[o + 2] = d[at + 2];
            }}
            let s = '';
            for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
            return {{w: W, h: H, rgb: btoa(s)}};
        }})()""")
        if found is None:
            raise BrowserError(f"no {selector} on the page")
        if "png" in found:
            picture = Picture.from_png(base64.b64decode(found["png"].split(",", 1)[1]))
            return picture if width is None else picture.unscaled(width, height)
        if "rgb" not in found:
            return None
        return Picture(found["w"], found["h"], base64.b64decode(found["rgb"]))

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    # Files: downloads into a folder, and a file input given files as a person picks them.
    def allow_downloads(self, folder):
        params = {"behavior": "allow", "downloadPath": folder, "eventsEnabled": True}
        if self.context:
            params["browserContextId"] = self.context
        self.browser.send("Browser.setDownloadBehavior", params)

    def wait_download(self, since, folder):
        """The path of the next download begun after since, once it has completed."""
        begun = self.browser.wait_event("Browser.downloadWillBegin", since)
        guid = begun["guid"]
        done = self.browser.wait_event("Browser.downloadProgress", since,
                                       where=lambda p: p.get("guid") == guid and p.get("state") != "inProgress")
        if done["state"] != "completed":
            raise BrowserError(f"the download of {begun.get('suggestedFilename')} was {done['state']}")
        return os.path.join(folder, begun["suggestedFilename"])

    def set_input_files(self, selector, paths):
        root = self.send("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.send("DOM.querySelector", {"nodeId": root, "selector": selector})["nodeId"]
        if not node:
            raise BrowserError(f"no {selector} on the page")
        self.send("DOM.setFileInputFiles", {"nodeId": node, "files": [os.path.abspath(p) for p in paths]})

    def drop_files(self, x, y, paths):
        data = {"items": [], "files": [os.path.abspath(p) for p in paths], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})

    def close(self):
        """Closes the page and waits until it is gone, so that the next page's focus is its own."""
        since = self.browser.mark()
        self.browser.send("Target.closeTarget", {"targetId": self.target})
        self.browser.wait_event("Target.targetDestroyed", since, where=lambda p: p.get("targetId") == self.target)


class Picture:
    """Pels as RGB bytes, top row first."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)

    def pel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def differences(self, other):
        """How many pels differ, and the first that does (x, y, ours, theirs)."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height, (f"{self.width}x{self.height}", f"{other.width}x{other.height}")
        count, first = 0, None
        a, b = self.rgb, other.rgb
        if a == b:
            return 0, None
        for i in range(0, len(a), 3):
            if a[i:i + 3] != b[i:i + 3]:
                count += 1
                if first is None:
                    first = (i // 3 % self.width, i // 3 // self.width, tuple(a[i:i + 3]), tuple(b[i:i + 3]))
        return count, first

    def unscaled(self, width, height):
        """The picture shrunk by a whole factor to width x height, when each of its k x k squares
        is one colour; None otherwise."""
        if self.width % width or self.height % height or self.width // width != self.height // height:
            return None
        k = self.width // width
        if k == 1:
            return self
        out = bytearray(width * height * 3)
        row_bytes = self.width * 3
        for y in range(height):
            for dy in range(k):
                row = self.rgb[(y * k + dy) * row_bytes:(y * k + dy + 1) * row_bytes]
                for x in range(width):
                    square = row[x * k * 3:(x + 1) * k * 3]
                    if square != square[:3] * k:
                        return None
                    if dy == 0:
                        out[(y * width + x) * 3:(y * width + x) * 3 + 3] = square[:3]
                    elif out[(y * width + x) * 3:(y * width + x) * 3 + 3] != square[:3]:
                        return None
        return Picture(width, height, bytes(out))

    @staticmethod
    def from_png(data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        at, idat, palette = 8, b"", None
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            at += 12 + length
            if kind == b"IHDR":
                width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            elif kind == b"PLTE":
                palette = body
            elif kind == b"IDAT":
                idat += body
            elif kind == b"IEND":
                break
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
        if depth != 8 or interlace:
            raise ValueError(f"PNG of depth {depth}, interlace {interlace}: not read")
        raw = zlib.decompress(idat)
        stride = width * channels
        rows, previous, at = [], bytearray(stride), 0
        for _ in range(height):
            kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
            at += 1 + stride
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up = previous[i]
                corner = previous[i - channels] if i >= channels else 0
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 2:
                    line[i] = (line[i] + up) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                elif kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            rows.append(bytes(line))
            previous = line
        rgb = bytearray()
        for line in rows:
            if colour == 2:
                rgb += line
            elif colour == 6:
                rgb += bytes(b for i, b in enumerate(line) if i % 4 != 3)
            elif colour == 0:
                rgb += bytes(b for v in line for b in (v, v, v))
            elif colour == 4:
                rgb += bytes(b for i, v in enumerate(line) if i % 2 == 0 for b in (v, v, v))
            else:
                rgb += b"".join(palette[v * 3:v * 3 + 3] for v in line)
        return Picture(width, height, bytes(rgb))

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return Picture.from_png(f.read())

    def write(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Site:
    """A static file server for one folder on 127.0.0.1, on a port the system picks.

    extra: URL path -> file, served beside the folder's files (fixtures for ?replay=).
    compress: answers with gzip when the browser accepts it, as a static host would.
    """

    TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
             ".wasm": "application/wasm", ".json": "application/json", ".css": "text/css",
             ".png": "image/png", ".bmp": "image/bmp", ".txt": "text/plain; charset=utf-8",
             ".data": "application/octet-stream", ".tvr": "application/octet-stream",
             ".svg": "image/svg+xml", ".ico": "image/x-icon"}

    def __init__(self, folder, extra=None, compress=False):
        self.folder = os.path.abspath(folder)
        self.extra = dict(extra or {})
        self.compress = compress
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def do_GET(self):
                path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
                site.requests.append(path)
                file = site.extra.get(path)
                if file is None:
                    relative = os.path.normpath(path.lstrip("/") or "index.html")
                    if relative.startswith("..") or os.path.isabs(relative):
                        return self.answer(404, b"", "text/plain")
                    file = os.path.join(site.folder, relative)
                    if os.path.isdir(file):
                        file = os.path.join(file, "index.html")
                try:
                    with open(file, "rb") as f:
                        body = f.read()
                except OSError:
                    return self.answer(404, b"not found\n", "text/plain")
                kind = site.TYPES.get(os.path.splitext(file)[1], "application/octet-stream")
                self.answer(200, body, kind)

            def answer(self, status, body, kind):
                encoding = None
                if site.compress and "gzip" in self.headers.get("Accept-Encoding", "") and body:
                    body, encoding = gzip.compress(body, 9, mtime=0), "gzip"
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-cache")
                if encoding:
                    self.send_header("Content-Encoding", encoding)
                self.end_headers()
                self.wfile.write(body)

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A browser that drops a connection it no longer needs is no fault of the site.
                if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
                    super().handle_error(request, client_address)

        self.server = Server(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=""):
        return f"{self.origin}/{path.lstrip('/')}"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
