#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# torvan-hall as it runs: the real server on 127.0.0.1 with a real SQLite file, or (--postgresql)
# a PostgreSQL cluster this test makes in a temporary folder and runs as an unprivileged user.
#   hall_server_test.py SERVER RECORDINGS [--postgresql] [--torvan PROGRAM DATA]
# RECORDINGS is the folder make_recordings.py filled; with --torvan, torvan --share (the game in
# the installation DATA) sends games to the server too. Each check prints a line; any failure
# ends the test with "FAIL: …" and exit status 1.
import concurrent.futures
import glob
import http.client
import json
import os
import pwd
import random
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SERVER, RECORDINGS = sys.argv[1], sys.argv[2]
POSTGRESQL = "--postgresql" in sys.argv[3:]
TORVAN = sys.argv[sys.argv.index("--torvan") + 1 : sys.argv.index("--torvan") + 3] if "--torvan" in sys.argv else None
# Waits are for the state expected, with room for a loaded two-core machine.
DEADLINE = 60
manifest = json.load(open(os.path.join(RECORDINGS, "manifest.json")))
base = manifest["base"]
variants = manifest["variants"]
work = tempfile.mkdtemp(prefix="hall-test-")
servers = []


def fail(why):
    print(f"FAIL: {why}", flush=True)
    for server in servers:
        server.kill()
    raise SystemExit(1)


def check(condition, why):
    if not condition:
        fail(why)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Server:
    """One torvan-hall process on 127.0.0.1, on a port it picks."""

    def __init__(self, state, *options):
        self.state = state
        self.options = list(options)
        self.start()

    def start(self):
        args = [SERVER, "--listen", "127.0.0.1:0", "--state", self.state, *database_options(), *self.options]
        self.log = open(os.path.join(self.state + ".log"), "ab")
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log)
        servers.append(self)
        line = [b""]
        reader = threading.Thread(target=lambda: line.__setitem__(0, self.process.stdout.readline()), daemon=True)
        reader.start()
        reader.join(DEADLINE)
        said = re.search(rb"serving http://127\.0\.0\.1:(\d+)/", line[0])
        if not said:
            fail(f"the server did not start: {line[0]!r}, exit {self.process.poll()}; see {self.log.name}")
        self.port = int(said.group(1))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(DEADLINE)
        if self in servers:
            servers.remove(self)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            fail("the server did not stop on SIGTERM")
        servers.remove(self)
        check(status == 0, f"the server ended with {status} on SIGTERM")

    def request(self, method, path, body=None, headers=None, timeout=DEADLINE):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def post(self, data, name="Tester"):
        status, _, body = self.request("POST", "/api/games?name=" + urllib.parse.quote(name, safe=""), data,
                                       {"Content-Type": "application/octet-stream"})
        return status, json.loads(body) if body else None

    def hall(self, limit=100, offset=0):
        status, headers, body = self.request("GET", f"/api/hall?limit={limit}&offset={offset}")
        check(status == 200, f"GET /api/hall answered {status}: {body!r}")
        check(headers.get("Content-Type", "").startswith("application/json"), "the hall is not sent as JSON")
        return json.loads(body)

    def everything(self):
        entries = []
        while True:
            page = self.hall(100, len(entries))
            entries += page["entries"]
            if len(page["entries"]) < 100:
                return entries


# The database: SQLite in each server's state folder, or one PostgreSQL database per check.
cluster = None


def database_options():
    return ["--database", cluster.url] if cluster else []


class Cluster:
    """A PostgreSQL cluster in /tmp (a checkout under /root is closed to other users), run by an
    unprivileged account: this one, or nobody when the test runs as root. It listens on a socket
    in its own folder only."""

    def __init__(self):
        found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        check(found, "no PostgreSQL server is installed (postgresql)")
        self.bin = os.path.dirname(found[-1])
        self.folder = tempfile.mkdtemp(prefix="hall-pg-", dir="/tmp")
        self.user = None
        if os.getuid() == 0:
            self.user = pwd.getpwnam("nobody")
            os.chown(self.folder, self.user.pw_uid, self.user.pw_gid)
        self.data = os.path.join(self.folder, "data")
        self.run("initdb", "-D", self.data, "-U", "hall", "-A", "trust", "--no-sync", "-E", "UTF8")
        self.run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w", "-t", str(DEADLINE),
                 "-o", f"-c listen_addresses='' -k {self.folder}", "start")
        self.databases = 0
        self.url = None

    def as_user(self):
        if self.user:
            os.setgroups([])
            os.setgid(self.user.pw_gid)
            os.setuid(self.user.pw_uid)

    def run(self, tool, *args):
        env = dict(os.environ, HOME=self.folder, LC_ALL="C.UTF-8")
        result = subprocess.run([os.path.join(self.bin, tool), *args], preexec_fn=self.as_user, env=env,
                                capture_output=True, text=True, timeout=DEADLINE * 2, cwd=self.folder)
        check(result.returncode == 0, f"{tool} failed: {result.stdout} {result.stderr}")
        return result.stdout

    def new_database(self):
        self.databases += 1
        name = f"hall{self.databases}"
        self.run("createdb", "-h", self.folder, "-U", "hall", name)
        self.url = f"postgresql://hall@/{name}?host={urllib.parse.quote(self.folder, safe='')}"

    def stop(self):
        self.run("pg_ctl", "-D", self.data, "-m", "fast", "-w", "stop")
        shutil.rmtree(self.folder, ignore_errors=True)


def fresh_state(name):
    if cluster:
        cluster.new_database()
    return os.path.join(work, name)


def integrity(server_state):
    """The database's own check of itself, after its server has gone."""
    if cluster:
        result = subprocess.run([SERVER, "check", "--state", server_state, *database_options()],
                                capture_output=True, text=True, timeout=DEADLINE)
        check(result.returncode == 0 and result.stdout.strip() == "ok", f"torvan-hall check: {result.stdout}")
        return
    db = sqlite3.connect(os.path.join(server_state, "hall.sqlite"))
    try:
        check(db.execute("PRAGMA integrity_check").fetchall() == [("ok",)], "SQLite's integrity check failed")
        check(db.execute("PRAGMA journal_mode").fetchone()[0] == "wal", "the hall is not in write-ahead mode")
    finally:
        db.close()


def genuine_games_enter_at_their_rank():
    server = Server(fresh_state("ranks"), "--rate-limit", "0")
    # In a shuffled order, each enters at the rank its score earns among those in already: a
    # higher score first, an equal one behind the game of fewer ticks.
    order = list(base)
    random.Random(29).shuffle(order)
    entered = []
    for game in order:
        status, body = server.post(read(game["file"]), "Player %d" % game["limit"])
        check(status == 201, f"{game['file']} answered {status}: {body}")
        check((body["score"], body["level"]) == (game["score"], game["level"]),
              f"{game['file']}: the server says {body}, the player scored {game['score']} at level {game['level']}")
        check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", body["date"]), f"date {body['date']}")
        entered.append(dict(game, id=body["id"], ticks=body["ticks"]))
        ahead = [g for g in entered if (g["score"], -g["ticks"]) > (game["score"], -body["ticks"])]
        check(body["rank"] == len(ahead) + 1, f"{game['file']} entered at {body['rank']}, not {len(ahead) + 1}")
    listed = server.everything()
    want = sorted(entered, key=lambda g: (-g["score"], g["ticks"]))
    check([e["id"] for e in listed] == [g["id"] for g in want], "the hall is not in the order of the scores")
    check([e["rank"] for e in listed] == list(range(1, len(want) + 1)), "the ranks are not 1, 2, 3 …")
    page = server.hall(3, 2)
    check([e["id"] for e in page["entries"]] == [g["id"] for g in want[2:5]] and page["total"] == len(want),
          "limit and offset do not give the hall's third to fifth")
    for query in ("limit=101", "limit=0", "offset=-1", "limit=x"):
        status, _, _ = server.request("GET", "/api/hall?" + query)
        check(status == 400, f"GET /api/hall?{query} answered {status}")
    # The stored bytes come back as they were sent.
    for game in entered:
        status, headers, body = server.request("GET", f"/games/{game['id']}.tvr")
        check(status == 200 and body == read(game["file"]), f"/games/{game['id']}.tvr is not the file sent")
        check(headers.get("Content-Type") == "application/octet-stream", "a recording's type")
    status, _, _ = server.request("GET", "/games/0123456789abcdef.tvr")
    check(status == 404, f"an unknown game answered {status}")
    print(f"ok: {len(entered)} genuine games entered at the ranks their scores earn", flush=True)
    return server, entered


def refusals(server, entered):
    first = base[3]
    cases = [
        ("the same file again", read(first["file"]), "Again", 409, "already"),
        ("the same game with another holder in its end", read(first["holder"]), "Other", 409, "already"),
        ("one arrow key swapped", read(first["swapped"]), "Cheat", 422, "diverged from this game at checkpoint"),
        ("a file cut short", read(first["file"])[:-20], "Cut", 400, "cut short"),
        ("a file cut in its header", read(first["file"])[:12], "Cut", 400, "cut short"),
        ("a picture", b"BM" + bytes(2000), "Picture", 400, "is not a TORVAN recording"),
        ("2 MiB", read(first["file"]) + bytes(2 << 20), "Big", 413, "larger than a recording can be"),
        ("a name of 16 characters", read(base[0]["file"]), "x" * 16, 400, "1 to 15 printable"),
        ("an empty name", read(base[0]["file"]), "", 400, "1 to 15 printable"),
        ("a name with a line end", read(base[0]["file"]), "a\nb", 400, "1 to 15 printable"),
    ]
    for what, data, name, want, says in cases:
        status, body = server.post(data, name)
        check(status == want and says in body.get("error", ""), f"{what}: {status} {body}, not {want} '{says}'")
        if want == 409:
            check(body["entry"]["id"] == [g for g in entered if g["file"] == first["file"]][0]["id"],
                  f"{what}: the answer names another game")
        if want == 422:
            check(body["checkpoint"] > 0 and body["tick"] == 25 * body["checkpoint"],
                  f"{what}: the first failing checkpoint is not named: {body}")
    # A large one sent as a form is more than the library reads of one: it says how to send it.
    status, _, body = server.request("POST", "/api/games?name=Form", read(base[-1]["file"]),
                                     {"Content-Type": "application/x-www-form-urlencoded"})
    check(status == 413 and b"application/octet-stream" in body, f"a recording sent as a form answered {status}")
    check(len(server.everything()) == len(entered), "a refused upload changed the hall")
    print("ok: repeats 409 (also with other bytes in the end), a swapped key 422 at its checkpoint, "
          "cut and foreign files 400, 2 MiB 413, bad names 400", flush=True)


def names_are_text(server):
    name = "<b>'x\";DROP--&"
    status, body = server.post(read(variants[0]["file"]), name)
    check(status == 201 and body["name"] == name, f"the name came back as {body}")
    listed = [e for e in server.everything() if e["id"] == body["id"]]
    check(listed and listed[0]["name"] == name, "the hall lists another name")
    status, headers, page = server.request("GET", "/")
    page = page.decode()
    check(status == 200 and headers.get("Content-Type", "").startswith("text/html"), f"GET / answered {status}")
    check("&lt;b&gt;&#39;x&quot;;DROP--&amp;" in page and "<b>" not in page, "the name is not shown as text")
    # Nothing comes from another origin: every link and source is this server's.
    for link in re.findall(r'(?:href|src|action)="([^"]*)"', page):
        check(link.startswith("/") and not link.startswith("//"), f"the page links to {link}")
    check("default-src 'self'" in headers.get("Content-Security-Policy", ""), "no Content-Security-Policy")
    for entry in server.everything():
        check(f'href="/games/{entry["id"]}.tvr"' in page, f"no download link for {entry['id']}")
    check("watch" not in page, "watch links without a browser build")
    print("ok: a name with HTML and SQL metacharacters is stored and shown as text; the page is self-contained",
          flush=True)


def watch_links():
    web = os.path.join(work, "web")
    os.makedirs(web, exist_ok=True)
    with open(os.path.join(web, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><title>browser build</title>")
    server = Server(fresh_state("watch"), "--web", web)
    status, body = server.post(read(base[0]["file"]), "Watcher")
    check(status == 201, f"{status} {body}")
    _, _, page = server.request("GET", "/")
    check(f'href="/play/?replay=/games/{body["id"]}.tvr"' in page.decode(), "no watch link with --web")
    status, _, played = server.request("GET", "/play/index.html")
    check(status == 200 and b"browser build" in played, "the browser build is not served under /play/")
    server.stop()
    print("ok: with --web the page links each game to the browser build, served beside it", flush=True)


def many_clients():
    """40 clients send 1,000 recordings at once: genuine, tampered and repeated, mixed."""
    server = Server(fresh_state("many"), "--rate-limit", "0")
    rng = random.Random(40)
    fresh = [v["file"] for v in variants[:300]]
    pool = ([("genuine", f) for f in fresh] + [("genuine", g["file"]) for g in base] +
            [("tampered", g["swapped"]) for g in base] + [("holder", g["holder"]) for g in base])
    uploads = [rng.choice(pool) for _ in range(1000)]
    files = {f: read(f) for _, f in uploads}
    answers = []
    lock = threading.Lock()

    def send(upload):
        kind, file = upload
        status, body = server.post(files[file], "Client")
        with lock:
            answers.append((kind, file, status, body))

    with concurrent.futures.ThreadPoolExecutor(max_workers=40) as clients:
        list(clients.map(send, uploads))
    created = [(f, b["id"]) for k, f, s, b in answers if s == 201]
    odd = [(k, f, s, b) for k, f, s, b in answers if s not in (201, 409, 422) or (k == "tampered") != (s == 422)]
    check(not odd, f"{len(odd)} answers are neither a new game, a repeat nor a divergence where due: {odd[:3]}")
    # A game (the holder's copy is the same game) enters once, on its first arrival.
    game_of = lambda f: f.replace("-holder.tvr", ".tvr")
    check(len({game_of(f) for f, _ in created}) == len(created), "a game was answered 201 twice")
    sent = {game_of(f) for k, f in uploads if k != "tampered"}
    check({game_of(f) for f, _ in created} == sent, "a genuine game sent was never answered 201")
    listed = server.everything()
    check(sorted(e["id"] for e in listed) == sorted(i for _, i in created),
          "the hall does not hold exactly the games answered 201")
    server.stop()
    integrity(server.state)
    print(f"ok: 40 clients, 1,000 uploads: each of the {len(created)} answered 201 is in the hall once, "
          "nothing else is", flush=True)


def killed_under_load():
    """Killed with SIGKILL at 20 random moments under load and started again."""
    state = fresh_state("killed")
    server = Server(state, "--rate-limit", "0")
    rng = random.Random(20)
    fresh = iter(v["file"] for v in variants[300:])
    files = {}
    acknowledged = set()
    odd = []
    for round in range(20):
        stop = threading.Event()
        lock = threading.Lock()

        def load():
            while not stop.is_set():
                with lock:
                    # Once every fresh game is sent, the load goes on with repeats.
                    file = next(fresh, None) or rng.choice(sorted(files))
                data = files.setdefault(file, read(file))
                try:
                    status, body = server.post(data, "Round %d" % round)
                except (OSError, http.client.HTTPException):
                    continue
                with lock:
                    if status == 201:
                        acknowledged.add(body["id"])
                    elif status != 409:
                        odd.append((file, status, body))

        clients = [threading.Thread(target=load, daemon=True) for _ in range(8)]
        for client in clients:
            client.start()
        time.sleep(rng.uniform(0.05, 0.5))
        server.process.kill()
        stop.set()
        for client in clients:
            client.join(DEADLINE)
        server.kill()
        check(not odd, f"under load: {odd[:3]}")
        server = Server(state, "--rate-limit", "0")
        listed = {e["id"] for e in server.everything()}
        check(acknowledged <= listed, f"round {round}: {len(acknowledged - listed)} games answered 201 are gone")
    server.stop()
    integrity(state)
    print(f"ok: killed 20 times under load, all {len(acknowledged)} games answered 201 were there each time; "
          "the database passes its check", flush=True)


def verifier_children(server):
    """The server's replays now: its children, of any of its threads."""
    children = []
    for listing in glob.glob(f"/proc/{server.process.pid}/task/*/children"):
        try:
            children += [int(pid) for pid in open(listing).read().split()]
        except OSError:
            pass
    return children


def over_the_limit():
    """Replays that run past the wall-clock limit are stopped and refused; while they run, and
    while the queue is full, the hall goes on answering."""
    server = Server(fresh_state("limits"), "--rate-limit", "0", "--verifiers", "2", "--queue", "2",
                    "--verify-seconds", "3")
    stopped = threading.Event()

    # Each replay is frozen as it starts: it runs past its limit however fast this machine is.
    def freeze():
        while not stopped.is_set():
            for pid in verifier_children(server):
                try:
                    os.kill(pid, signal.SIGSTOP)
                except ProcessLookupError:
                    pass
            time.sleep(0.001)

    freezer = threading.Thread(target=freeze, daemon=True)
    freezer.start()
    try:
        frozen_replays(server, stopped)
    finally:
        stopped.set()
        freezer.join()
    server.stop()


def frozen_replays(server, stopped):
    answers = []

    def send(data):
        answers.append(server.post(data, "Frozen"))
    # The longest game: its replay takes the longest to escape the freezer.
    long_game = read(base[-1]["file"])
    senders = [threading.Thread(target=send, args=(long_game,), daemon=True) for _ in range(6)]
    started = time.monotonic()
    for sender in senders:
        sender.start()
    # The two verifiers frozen, two more waiting: the others are turned away at once.
    deadline = time.monotonic() + DEADLINE
    while len(answers) < 2 and time.monotonic() < deadline:
        time.sleep(0.05)
    check(sorted(s for s, _ in answers) == [503, 503], f"a full queue answered {answers}")
    served = 0
    while any(sender.is_alive() for sender in senders) and time.monotonic() < deadline:
        asked = time.monotonic()
        server.hall()
        check(time.monotonic() - asked < 5, "GET /api/hall waited for the replays")
        served += 1
        time.sleep(0.1)
    for sender in senders:
        sender.join(DEADLINE)
    stopped.set()
    refused = [b for s, b in answers if s == 422]
    check(len(refused) == 4 and all(b.get("limit") and "limit of 3 seconds" in b["error"] for b in refused),
          f"over the limit: {answers}")
    check(time.monotonic() - started >= 6, "the replays were stopped before their limit")
    check(server.hall()["total"] == 0, "a stopped replay entered the hall")
    check(not verifier_children(server), "a stopped replay is still running")
    print(f"ok: 4 replays past the limit refused (422) and 2 turned away by the full queue (503); "
          f"GET /api/hall answered {served} times meanwhile", flush=True)


def too_little_time():
    """A genuine game whose replay cannot finish in the time given is refused, not entered."""
    server = Server(fresh_state("little"), "--verify-seconds", "0.001")
    status, body = server.post(read(base[-1]["file"]), "Hasty")
    check(status == 422 and body.get("limit") and "limit of 0.001 seconds" in body["error"],
          f"a replay past its limit: {status} {body}")
    check(server.hall()["total"] == 0, "a replay past its limit entered the hall")
    server.stop()
    print("ok: a genuine game whose replay runs past the time limit is refused (422)", flush=True)


def share_from_the_command_line():
    """torvan --share: one line, exit 0 entered, 1 not entered, 2 not sent."""
    program, data = TORVAN
    server = Server(fresh_state("share"), "--rate-limit", "0")
    address = f"http://127.0.0.1:{server.port}"
    home = os.path.join(work, "share-home")
    env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data", HOME=home,
               QT_QPA_PLATFORM="offscreen")

    def share(*args):
        result = subprocess.run([program, data, "--share", *args], env=env, capture_output=True, text=True,
                                timeout=DEADLINE * 2)
        said = (result.stdout + result.stderr).strip()
        check(len(said.splitlines()) == 1, f"--share {args}: not one line: {said!r}")
        return result.returncode, said

    game = base[4]
    cases = [
        ((game["file"], "--to", address), 0, f"Entered the hall of {address} at rank 1: score {game['score']},"),
        ((game["holder"], "--to", address), 1, "already in the hall. It stands at rank 1."),
        ((game["swapped"], "--to", address), 1, "diverged from this game at checkpoint"),
        ((game["file"],), 2, "No hall server is set: name one with --to http://HOST:PORT, or put hall_server="),
        ((os.path.join(RECORDINGS, "manifest.json"), "--to", address), 2, "is not a TORVAN recording"),
        ((game["file"], "--to", "https://127.0.0.1:1"), 2, "https is not spoken here"),
    ]
    for args, status, says in cases:
        got, said = share(*args)
        check(got == status and says in said, f"--share {args}: exit {got}, '{said}', not {status} '{says}'")
    # The profile's hall_server, and a kept game by its name.
    os.makedirs(home + "/config/torvan", exist_ok=True)
    with open(home + "/config/torvan/torvan.ini", "w") as f:
        f.write(f"[torvan]\nhall_server={address}\n")
    os.makedirs(home + "/data/torvan/replays", exist_ok=True)
    shutil.copy(base[-1]["file"], home + "/data/torvan/replays/last.tvr")
    got, said = share("last")
    check(got == 0 and f"at rank 1: score {base[-1]['score']}," in said, f"--share last: {got} {said}")
    listed = server.everything()
    check(len(listed) == 2 and {e["score"] for e in listed} == {game["score"], base[-1]["score"]},
          f"the shared games are not the hall: {listed}")
    server.stop()
    got, said = share("last")
    check(got == 2 and "does not answer" in said, f"--share to a stopped server: {got} {said}")
    print("ok: torvan --share enters a game (0), says why not (1: already there, diverged), and what was "
          "not sent (2: no server set, not a recording, https, no server there); the profile's hall_server",
          flush=True)


def rate_limit():
    server = Server(fresh_state("rate"), "--rate-limit", "3")
    statuses = [server.post(b"BM" + bytes(100), "Rate")[0] for _ in range(5)]
    check(statuses == [400, 400, 400, 429, 429], f"3 a minute from one address answered {statuses}")
    server.stop()
    print("ok: the fourth recording within a minute from one address is answered 429", flush=True)


def slow_and_oversized():
    server = Server(fresh_state("slow"), "--request-seconds", "3")
    # A client that trickles its request a byte at a time (each in the read timeout) is cut off
    # when the whole request has taken too long.
    def trickle(text, pause):
        s = socket.create_connection(("127.0.0.1", server.port), timeout=DEADLINE)
        started = time.monotonic()
        try:
            for byte in text:
                s.sendall(bytes([byte]))
                time.sleep(pause)
                if time.monotonic() - started > DEADLINE:
                    return None
            s.settimeout(DEADLINE)
            return s.recv(100), time.monotonic() - started
        except OSError:
            return b"", time.monotonic() - started
        finally:
            s.close()

    def stall(text):
        s = socket.create_connection(("127.0.0.1", server.port), timeout=DEADLINE)
        started = time.monotonic()
        try:
            s.sendall(text)
            return s.recv(100), time.monotonic() - started
        except OSError:
            return b"", time.monotonic() - started
        finally:
            s.close()

    request = b"GET /api/hall HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 200 + b"\r\n\r\n"
    upload = b"POST /api/games?name=Slow HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n"
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        slow_headers = pool.submit(trickle, request, 0.25)
        slow_body = pool.submit(trickle, upload + b"TORVANRP" + bytes(300), 0.25)
        stalled = pool.submit(stall, upload + b"TORVANRP")
        # Meanwhile others are served.
        for _ in range(5):
            server.hall()
        for what, future in (("headers a byte at a time", slow_headers), ("a body a byte at a time", slow_body),
                             ("a body that stops", stalled)):
            result = future.result()
            check(result is not None, f"{what}: the server took it all")
            answer, took = result
            check(not answer.startswith(b"HTTP/1.1 2"), f"{what}: answered {answer!r}")
            check(took < DEADLINE, f"{what}: held for {took:.0f} s")
    for what, path, headers in (("a 20 KB header", "/api/hall", {"X-Big": "a" * 20000}),
                                ("a 20 KB address", "/api/hall?" + "a" * 20000, {})):
        try:
            status = server.request("GET", path, headers=headers)[0]
        except (ConnectionError, http.client.HTTPException):
            status = None  # closed unanswered
        check(status in (None, 400, 413, 414, 431), f"{what} answered {status}")
    server.hall()
    server.stop()
    print("ok: trickled and stalled requests are cut off, oversized headers refused, others served meanwhile",
          flush=True)


def commands(server_state, entered):
    run = lambda *a: subprocess.run([SERVER, *a, "--state", server_state, *database_options()],
                                    capture_output=True, text=True, timeout=DEADLINE)
    listed = run("list")
    check(listed.returncode == 0, f"torvan-hall list: {listed.stderr}")
    lines = [line.split("\t") for line in listed.stdout.splitlines()]
    ids = [l[5] for l in lines]
    check([int(l[0]) for l in lines] == list(range(1, len(lines) + 1)), "torvan-hall list's ranks")
    check(set(e["id"] for e in entered) <= set(ids) and len(ids) == len(entered) + 1,
          "torvan-hall list is not the hall")
    check([int(l[1]) for l in lines] == sorted((int(l[1]) for l in lines), reverse=True),
          "torvan-hall list is not best first")
    gone = lines[0][5]
    removed = run("remove", gone)
    check(removed.returncode == 0, f"torvan-hall remove: {removed.stderr}")
    check(gone not in run("list").stdout, "the removed game is still listed")
    again = run("remove", gone)
    check(again.returncode == 1 and "no game" in again.stderr, "removing a missing game did not say so")
    integrity(server_state)
    print("ok: torvan-hall list prints the hall, remove takes a game out with its recording", flush=True)


try:
    if POSTGRESQL:
        cluster = Cluster()
    server, entered = genuine_games_enter_at_their_rank()
    refusals(server, entered)
    names_are_text(server)
    server.stop()
    commands(server.state, entered)
    # The removed game's recording went with it: sent again, it enters again.
    server = Server(server.state, "--rate-limit", "0")
    best = sorted(entered, key=lambda g: (-g["score"], g["ticks"]))[0]
    status, body = server.post(read(best["file"]), "Back")
    check(status == 201 and body["rank"] == 1, f"a removed game sent again: {status} {body}")
    server.stop()
    many_clients()
    killed_under_load()
    if not POSTGRESQL:
        # The HTTP side is the same whatever the database.
        watch_links()
        over_the_limit()
        too_little_time()
        rate_limit()
        slow_and_oversized()
    if TORVAN:
        share_from_the_command_line()
finally:
    for server in list(servers):
        server.kill()
    if cluster:
        cluster.stop()
    shutil.rmtree(work, ignore_errors=True)
print("ok")
