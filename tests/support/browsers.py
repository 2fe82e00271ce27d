"""One client for the browsers that show Dulmar's page, used by the page
tests and the web benchmarks: Chromium over its DevTools protocol, Firefox
ESR over WebDriver BiDi, both headless on a fresh profile and both reached
through a plain WebSocket (Debian's python3-websocket), no driver program.

A check is written once against the common part of the interface:
open, reload, evaluate, wait_for, rect, screenshot, viewport, move, click,
double_click, key, tap, cookies, offline, new_tab, activate, close_tab,
front, clipboard_text, choose_file, download and problems. What only one browser can do (Chromium's
accessibility tree, network emulation, tracing, tabs) is reached through
its own protocol with send() and call().

The browser is always stopped and its profile removed when the program
ends, also when it fails or is killed by CTest's timeout. The page folder,
when one is given, is served on 127.0.0.1 from a thread.
"""

import atexit
import base64
import functools
import http.server
import importlib.util
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

CHROMIUM = os.environ.get("DULMAR_CHROMIUM", "/usr/bin/chromium")
FIREFOX = os.environ.get("DULMAR_FIREFOX", "/usr/bin/firefox-esr")
PACKAGES = {"chromium": "chromium", "firefox": "firefox-esr"}
WINDOW_WIDTH, WINDOW_HEIGHT = 1024, 768


def skip(reason):
    print(f"SKIP: {reason}", file=sys.stderr)
    sys.exit(77)


class TestFailure(Exception):
    pass


class ProtocolError(Exception):
    """An error reply to a command."""


def need(kind, web_dir=None):
    """Exits 77 when the browser KIND, the WebSocket module or the page
    folder is missing."""
    path = CHROMIUM if kind == "chromium" else FIREFOX
    if not os.access(path, os.X_OK):
        skip(f"{path} is not installed (Debian package {PACKAGES[kind]})")
    if importlib.util.find_spec("websocket") is None:
        skip(f"the python module websocket is missing for {sys.executable} (Debian package python3-websocket)")
    if web_dir is not None:
        if not os.path.isdir(web_dir):
            skip(f"the page folder {web_dir} does not exist: build the web preset first")
        if not os.path.isfile(os.path.join(web_dir, "index.html")):
            skip(f"no index.html in {web_dir}")


def start(kind, web_dir=None, **options):
    """A started browser of KIND ("chromium" or "firefox")."""
    return {"chromium": Chromium, "firefox": Firefox}[kind](web_dir, **options)


# --- The page folder, served from a thread.


class _Handler(http.server.SimpleHTTPRequestHandler):
    # The same types as scripts/web.sh's server sends.
    def log_message(self, format, *args):
        pass

    def end_headers(self):
        # Every load sees the files as they are on disk.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def send_response(self, code, message=None):
        self.server.requests.append((self.path, code))
        super().send_response(code, message)


class StaticServer:
    def __init__(self, directory, port=0):
        handler = functools.partial(_Handler, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.httpd.daemon_threads = True
        self.httpd.requests = []
        self.port = self.httpd.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.closed = False

    @property
    def requests(self):
        return list(self.httpd.requests)

    def close(self):
        """Stops serving: the port refuses connections from then on."""
        if self.closed:
            return
        self.closed = True
        self.httpd.shutdown()
        self.httpd.server_close()


# --- PNG, as both browsers write it: 8-bit RGB or RGBA, not interlaced.


class Image:
    def __init__(self, width, height, channels, data):
        self.width, self.height, self.channels, self.data = width, height, channels, data

    def pixel(self, x, y):
        """(r, g, b) at device pixel (x, y)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise TestFailure(f"pixel ({x}, {y}) is outside the {self.width} x {self.height} screenshot")
        i = (y * self.width + x) * self.channels
        return tuple(self.data[i : i + 3])


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(blob):
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(blob):
        (length,) = struct.unpack(">I", blob[pos : pos + 4])
        kind = blob[pos + 4 : pos + 8]
        body = blob[pos + 8 : pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", blob[pos + 8 + length : pos + 12 + length])[0]:
            raise ValueError(f"bad CRC in PNG chunk {kind!r}")
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("PNG without IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise ValueError("PNG data of the wrong length")
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif f == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif f == 4:
            for i in range(stride):
                if i >= bpp:
                    line[i] = (line[i] + _paeth(line[i - bpp], prev[i], prev[i - bpp])) & 0xFF
                else:
                    line[i] = (line[i] + prev[i]) & 0xFF
        elif f != 0:
            raise ValueError(f"unknown PNG filter {f}")
        out[y * stride : (y + 1) * stride] = line
        prev = line
    return Image(width, height, bpp, bytes(out))


# --- The CPU time of a browser's process tree, from /proc.


def _stat(pid):
    """(ppid, utime + stime) of PID, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    # The command name may hold spaces and brackets: split after its end.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), int(fields[11]) + int(fields[12])


def schedstat_ns(pid):
    """Run time of all threads of PID, in ns (0 when it is gone)."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def process_tree(root):
    """ROOT and every process below it."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        st = _stat(int(name))
        if st is not None:
            children.setdefault(st[0], []).append(int(name))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def tree_cpu(root):
    """(clock ticks, ns, {pid: (ticks, ns)}) of ROOT and every process below it."""
    ticks = ns = 0
    per_process = {}
    for pid in process_tree(root):
        st = _stat(pid)
        if st is None:
            continue
        run_ns = schedstat_ns(pid)
        ticks += st[1]
        ns += run_ns
        per_process[pid] = (st[1], run_ns)
    return ticks, ns, per_process


def process_kind(pid):
    """Chromium's --type= of PID ("browser" for the main one)."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            # A child process rewrites its command line as one string.
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return "?"
    for a in args:
        if a.startswith(b"--type="):
            kind = a[7:].decode()
            for b in args:
                if b.startswith(b"--utility-sub-type="):
                    return kind + ":" + b.split(b".")[-1].decode()
            return kind
    return "browser"


# --- What both browsers share: the process, the socket, the waiting.


class Browser:
    """A headless browser with one page. Subclasses speak its protocol."""

    name = "?"

    def __init__(self, web_dir=None, window=(WINDOW_WIDTH, WINDOW_HEIGHT), extra_args=(), timeout=30):
        self.server = StaticServer(web_dir) if web_dir else None
        self.web_dir = os.path.abspath(web_dir) if web_dir else None
        # The page's own folder read as files (file://), when a check opens it so.
        self.file_origin = "file://" + self.web_dir + "/" if web_dir else None
        self.profile = tempfile.mkdtemp(prefix=f"dulmar-{self.name}-")
        self.proc = None
        self.ws = None
        self._closed = False
        self._next_id = 0
        self._lock = threading.Condition()
        self._replies = {}
        self.events = []  # (monotonic time, session id, method, params)
        self._reader_error = None
        atexit.register(self.close)
        if threading.current_thread() is threading.main_thread():
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                signal.signal(sig, self._on_signal)
        self.log_path = os.path.join(self.profile, f"{self.name}.log")
        self._log = open(self.log_path, "wb")
        try:
            self._start(window, list(extra_args), timeout)
        except Exception:
            self.close()
            raise

    def _launch(self, args):
        # Its own session, so that closing it ends every helper process too.
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        self.pid = self.proc.pid

    def _wait_for_file(self, path, ready, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise TestFailure(f"{self.name} exited with status {self.proc.returncode}: {self.log_tail()}")
            try:
                with open(path) as f:
                    text = f.read()
                if ready(text):
                    return text
            except (FileNotFoundError, ValueError):
                pass
            time.sleep(0.05)
        raise TestFailure(f"{self.name} wrote no {os.path.basename(path)} in {timeout} s: {self.log_tail()}")

    def _connect(self, url, timeout):
        import websocket

        # Both browsers turn away a socket that names an origin.
        self.ws = websocket.create_connection(url, timeout=timeout, suppress_origin=True, enable_multithread=True)
        self.ws.settimeout(None)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    # -- the wire: commands with an id and their replies, and events

    def _read(self):
        try:
            while True:
                text = self.ws.recv()
                if not text:
                    raise ConnectionError("connection closed")
                msg = json.loads(text)
                with self._lock:
                    if "id" in msg and msg.get("type") != "event":
                        self._replies[msg["id"]] = msg
                    else:
                        self.events.append((time.monotonic(), msg.get("sessionId"), msg["method"],
                                            msg.get("params", {})))
                    self._lock.notify_all()
        except Exception as e:  # the socket closed: every waiter learns why
            with self._lock:
                self._reader_error = e
                self._lock.notify_all()

    def _error(self, reply):
        """The error text of a reply, or None."""
        raise NotImplementedError

    def call(self, method, params=None, session=None, timeout=20):
        """Sends one command and waits for its reply's result; raises
        ProtocolError on an error reply."""
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        deadline = time.monotonic() + timeout
        with self._lock:
            while mid not in self._replies:
                if self._reader_error is not None:
                    raise TestFailure(f"{method}: lost {self.name} ({self._reader_error}): {self.log_tail()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TestFailure(f"{method}: no reply from {self.name} in {timeout} s")
                self._lock.wait(left)
            reply = self._replies.pop(mid)
        error = self._error(reply)
        if error:
            raise ProtocolError(f"{method}: {error}")
        return reply.get("result", {})

    def mark(self):
        """A point in the event list, for wait_event(since=...) and events_since."""
        with self._lock:
            return len(self.events)

    def events_since(self, since, method=None):
        with self._lock:
            return [e for e in self.events[since:] if method is None or e[2] == method]

    def wait_event(self, method, predicate=lambda p: True, since=0, timeout=20):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for e in self.events[since:]:
                    if e[2] == method and predicate(e[3]):
                        return e[3]
                if self._reader_error is not None:
                    raise TestFailure(f"waiting for {method}: lost {self.name}: {self.log_tail()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TestFailure(f"no {method} event in {timeout} s")
                self._lock.wait(left)

    # -- the page, the same in both

    def url(self, path="index.html", from_file=False):
        base = self.file_origin.rstrip("/") if from_file else self.server.origin
        return f"{base}/{path}"

    def open(self, path="index.html", ready=None, timeout=30, from_file=False):
        """Loads the page from the local server (or straight from its folder
        as a file); then waits for the promise that the expression ready
        gives, if any."""
        self.navigate(self.url(path, from_file), timeout)
        self.settle(ready, timeout)

    def settle(self, ready, timeout=30):
        if ready and self.evaluate(f"Promise.resolve({ready}).then(() => true)", True, timeout) is not True:
            raise TestFailure(f"the page never settled {ready}")

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Polls EXPRESSION until it is truthy and returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            # A page busy in a long script answers late.
            value = self.evaluate(expression, timeout=max(20, deadline - time.monotonic()))
            if value:
                return value
            if time.monotonic() > deadline:
                raise TestFailure(f"never true in {timeout} s: {expression}")
            time.sleep(interval)

    def rect(self, selector):
        """The element's bounding box in CSS pixels of the viewport: (left, top, width, height)."""
        r = self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                          " if (!e) return null; const r = e.getBoundingClientRect();"
                          " return [r.left, r.top, r.width, r.height]; })()")
        if r is None:
            raise TestFailure(f"the page has no {selector}")
        return tuple(r)

    def double_click(self, x, y):
        """Pointer there, then two presses as a hand makes them: one gesture,
        which the page sees as clicks 1 and 2 and a dblclick."""
        self.move(x, y)
        self.click(x, y, 1)
        self.click(x, y, 2)

    def is_local(self, url):
        """Whether URL is the page's own: the local server, its folder, or inline."""
        origins = [o for o in (self.server and self.server.origin + "/", self.file_origin) if o]
        return any(url.startswith(o) for o in (*origins, "data:", "blob:"))

    def problems(self, since=0):
        """What went wrong on the page since the mark, each as one line."""
        return self._problems(since)

    def cpu(self):
        """(clock ticks, ns, per process) of the browser's whole process tree."""
        return tree_cpu(self.pid)

    def log_tail(self, n=2000):
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-n:].decode(errors="replace")
        except OSError:
            return ""

    # -- the end

    def _on_signal(self, signum, frame):
        self.close()
        sys.exit(128 + signum)

    def _quit(self):
        """Asks the browser to close (a command of its protocol)."""

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self.ws is not None:
            try:
                self._quit()
            except Exception:
                pass
        if self.proc is not None and self.proc.poll() is None:
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        if self.proc is not None:
            # Helpers that outlive the browser run in its own session: end them with it.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        if self.ws is not None:
            try:
                self.ws.close()
            except Exception:
                pass
        if self.server:
            self.server.close()
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# --- Chromium, over the DevTools protocol.


class Chromium(Browser):
    """Headless Chromium with one page target attached (self.session)."""

    name = "chromium"
    # Without the background-networking flags Chromium keeps calling out to
    # a network this machine does not have.
    FLAGS = [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-extensions",
        "--disable-default-apps",
        "--mute-audio",
        "--hide-scrollbars",
        "--force-color-profile=srgb",
    ]

    # What the page tests watch; a benchmark may leave the reporting ones off.
    DOMAINS = ("Page", "Runtime", "Log", "Network")

    def __init__(self, web_dir=None, domains=DOMAINS, **options):
        self.domains = domains
        super().__init__(web_dir, **options)

    def _start(self, window, extra_args, timeout):
        self._launch([CHROMIUM, *self.FLAGS, f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                      f"--window-size={window[0]},{window[1]}", "--force-device-scale-factor=1", *extra_args,
                      "about:blank"])
        lines = self._wait_for_file(os.path.join(self.profile, "DevToolsActivePort"),
                                    lambda t: len(t.split("\n")) >= 2 and t.split("\n")[1].startswith("/devtools/"),
                                    timeout).split("\n")
        self._connect(f"ws://127.0.0.1:{int(lines[0])}{lines[1].strip()}", timeout)
        # Pages the browser opens by itself (a key the page let through to
        # the browser, say) are reported; tabs a test opens are not.
        self.own_targets = set()
        self.call("Target.setDiscoverTargets", {"discover": True})
        self.session = self.attach(self._first_page())
        self.own_targets.add(self.target_id)

    def _error(self, reply):
        e = reply.get("error")
        return f"{e.get('message')} ({e.get('code')})" if e else None

    def _quit(self):
        self.ws.settimeout(2)
        self.call("Browser.close", timeout=3)

    def send(self, method, params=None, timeout=20):
        """A command to the page."""
        return self.call(method, params, self.session, timeout)

    # -- targets

    def _first_page(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            pages = [t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page"]
            if pages:
                return pages[0]["targetId"]
            time.sleep(0.05)
        raise TestFailure("chromium shows no page target")

    def attach(self, target_id):
        self.target_id = target_id
        session = self.call("Target.attachToTarget", {"targetId": target_id, "flatten": True})["sessionId"]
        for domain in self.domains:
            self.call(f"{domain}.enable", None, session)
        return session

    def new_tab(self, url="about:blank"):
        """Opens a tab (it comes to the front); its target id."""
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        self.own_targets.add(target)
        return target

    def activate(self, tab=None):
        """Brings a tab (by default the page's own) to the front."""
        self.call("Target.activateTarget", {"targetId": tab or self.target_id})

    def close_tab(self, tab):
        self.call("Target.closeTarget", {"targetId": tab})

    def front(self):
        """Closes every page but ours and brings ours to the front."""
        for t in self.call("Target.getTargets")["targetInfos"]:
            if t["type"] == "page" and t["targetId"] != self.target_id:
                try:
                    self.call("Target.closeTarget", {"targetId": t["targetId"]})
                except ProtocolError:
                    pass  # gone already
        self.call("Target.activateTarget", {"targetId": self.target_id})

    # -- the page

    def navigate(self, url, timeout=30):
        since = self.mark()
        reply = self.send("Page.navigate", {"url": url})
        if reply.get("errorText"):
            raise TestFailure(f"loading {url} failed: {reply['errorText']}")
        self.wait_event("Page.loadEventFired", since=since, timeout=timeout)

    def reload(self, ready=None, timeout=30):
        since = self.mark()
        self.send("Page.reload", {})
        self.wait_event("Page.loadEventFired", since=since, timeout=timeout)
        self.settle(ready, timeout)

    def evaluate(self, expression, await_promise=False, timeout=20):
        reply = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": await_promise}, timeout)
        if "exceptionDetails" in reply:
            d = reply["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text")
            raise TestFailure(f"evaluating {expression!r} threw: {text}")
        return reply["result"].get("value")

    def preload(self, source):
        """Runs source in every page loaded from now on, before the page's
        own scripts; returns what unpreload takes."""
        return self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

    def unpreload(self, handle):
        self.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": handle})

    def viewport(self, width, height, scale=1):
        """A window of width x height CSS pixels at scale device pixels each."""
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})

    def screenshot(self, clip=None):
        """The viewport (or clip, in CSS pixels) as device pixels."""
        params = {"format": "png"}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"x": x, "y": y, "width": w, "height": h, "scale": 1}
        return decode_png(base64.b64decode(self.send("Page.captureScreenshot", params, timeout=30)["data"]))

    def cookies(self):
        return self.send("Network.getAllCookies", {}).get("cookies", [])

    def offline(self, on=True):
        """The page's network gone (or back)."""
        self.send("Network.emulateNetworkConditions", {"offline": on, "latency": 0, "downloadThroughput": -1,
                                                       "uploadThroughput": -1})

    # -- the clipboard, files and downloads

    def clipboard_text(self):
        """What the page put on the clipboard (the page must have the focus)."""
        self.call("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        return self.evaluate("navigator.clipboard.readText()", await_promise=True)

    def choose_file(self, open_chooser, path):
        """Calls open_chooser, which makes the page open a file chooser,
        and chooses the file at path in it, as a person would."""
        self.send("Page.setInterceptFileChooserDialog", {"enabled": True})
        try:
            since = self.mark()
            open_chooser()
            chooser = self.wait_event("Page.fileChooserOpened", since=since, timeout=5)
            self.send("DOM.setFileInputFiles", {"files": [path], "backendNodeId": chooser["backendNodeId"]})
        finally:
            self.send("Page.setInterceptFileChooserDialog", {"enabled": False})

    def download(self, start, directory, timeout=10):
        """Calls start, which makes the page download a file, into
        directory; the name the page gave it."""
        self.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": directory,
                                                  "eventsEnabled": True})
        since = self.mark()
        start()
        begun = self.wait_event("Browser.downloadWillBegin", since=since, timeout=timeout)
        self.wait_event("Browser.downloadProgress",
                        lambda p: p["guid"] == begun["guid"] and p["state"] == "completed", since, timeout)
        return begun["suggestedFilename"]

    # -- real input

    def mouse(self, kind, x, y, **extra):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, **extra})

    def move(self, x, y):
        self.mouse("mouseMoved", x, y, button="none")

    def click(self, x, y, count=1):
        self.mouse("mousePressed", x, y, button="left", buttons=1, clickCount=count)
        self.mouse("mouseReleased", x, y, button="left", buttons=0, clickCount=count)

    KEYS = {
        "F1": ("F1", 112, None), "F2": ("F2", 113, None), "Escape": ("Escape", 27, None),
        "Enter": ("Enter", 13, "\r"), "Tab": ("Tab", 9, None), "ArrowDown": ("ArrowDown", 40, None),
        "ArrowUp": ("ArrowUp", 38, None), "ArrowRight": ("ArrowRight", 39, None),
        "ArrowLeft": ("ArrowLeft", 37, None), "Space": (" ", 32, " "), "Alt": ("Alt", 18, None),
        "Shift": ("Shift", 16, None),
    }
    CODES = {"Space": "Space", "Alt": "AltLeft", "Shift": "ShiftLeft"}
    # No nativeVirtualKeyCode: on Linux it is an X key code, where the
    # Windows codes above name other keys (Right's 39 is X's S), and
    # Chromium then lost every Left and Right pressed after an Alt.

    def _key_fields(self, name):
        if name in self.KEYS:
            key, vk, text = self.KEYS[name]
            code = self.CODES.get(name, name)
        else:
            key, vk, text, code = name.lower(), ord(name.upper()), name.lower(), "Key" + name.upper()
        return key, vk, text, code

    def key(self, name, alt=False, shift=False, repeats=0):
        """One key pressed and released; a letter (with alt) or a name from
        KEYS, with Shift held if shift; held down for `repeats` auto-repeated
        presses before it is released."""
        key, vk, text, code = self._key_fields(name)
        mods = (1 if alt else 0) | (8 if shift else 0)
        if alt:
            self.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Alt", "code": "AltLeft",
                                                 "windowsVirtualKeyCode": 18, "modifiers": 1})
        if shift:
            self.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Shift", "code": "ShiftLeft",
                                                 "windowsVirtualKeyCode": 16, "modifiers": mods & 8})
        for i in range(repeats + 1):
            self.key_down(name, mods=mods, repeat=i > 0)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk,
                                             "modifiers": mods})
        if shift:
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Shift", "code": "ShiftLeft",
                                                 "windowsVirtualKeyCode": 16, "modifiers": mods & 1})
        if alt:
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Alt", "code": "AltLeft",
                                                 "windowsVirtualKeyCode": 18})

    def key_down(self, name, mods=0, repeat=False):
        """A key's press alone, as a fresh press or as the system's
        auto-repeat of one held down."""
        key, vk, text, code = self._key_fields(name)
        alt = mods & 1
        down = {"type": "keyDown" if text and not alt else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "modifiers": mods, "autoRepeat": repeat}
        if text and not alt:
            down["text"] = down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)

    def key_up(self, name, mods=0):
        key, vk, text, code = self._key_fields(name)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk,
                                             "modifiers": mods})

    def tap(self, x, y):
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    # -- what went wrong on the page

    def _problems(self, since):
        """Console errors and warnings, exceptions, log errors and warnings,
        failed loads and requests to anywhere but the page's own files."""
        out = []
        for _, _, method, p in self.events_since(since):
            if method == "Runtime.consoleAPICalled" and p["type"] in ("error", "warning", "assert"):
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
                out.append(f"console.{p['type']}: {text}")
            elif method == "Runtime.exceptionThrown":
                d = p["exceptionDetails"]
                text = d.get("exception", {}).get("description") or d.get("text")
                out.append(f"exception: {text} at {d.get('url', '')}:{d.get('lineNumber')}")
            elif method == "Log.entryAdded" and p["entry"]["level"] in ("error", "warning"):
                e = p["entry"]
                out.append(f"log {e['level']} ({e['source']}): {e['text']} {e.get('url', '')}")
            elif method == "Network.requestWillBeSent":
                url = p["request"]["url"]
                if not self.is_local(url):
                    out.append(f"request outside the local server: {url}")
            elif method == "Target.targetCreated":
                t = p["targetInfo"]
                if t["type"] == "page" and t["targetId"] not in self.own_targets:
                    out.append(f"the browser opened another page: {t['url']}")
            elif method == "Network.loadingFailed":
                out.append(f"failed request: {p.get('errorText')} ({p.get('type')})")
            elif method == "Network.responseReceived" and p["response"]["status"] >= 400:
                out.append(f"HTTP {p['response']['status']} for {p['response']['url']}")
        return out


# --- Firefox ESR, over WebDriver BiDi.


def _value(remote):
    """A BiDi remote value as Python data."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        v = remote["value"]
        return {"NaN": float("nan"), "Infinity": float("inf"), "-Infinity": float("-inf"), "-0": -0.0}.get(v, v) \
            if isinstance(v, str) else v
    if kind in ("array", "set"):
        return [_value(v) for v in remote.get("value", [])]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else _value(k)): _value(v) for k, v in remote.get("value", [])}
    return {"type": kind}


class Firefox(Browser):
    """Headless Firefox ESR in a WebDriver BiDi session, with its first tab
    (self.context)."""

    name = "firefox"
    # A quiet profile: nothing fetched from outside, no first-run pages, one
    # device pixel a CSS pixel unless a check asks for more, touch events
    # on, and console messages on standard output for the log.
    PREFS = {
        "remote.prefs.recommended": True,
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.disabledForTesting": True,
        "network.captive-portal-service.enabled": False,
        "network.connectivity-service.enabled": False,
        "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
        "extensions.update.enabled": False,
        "dom.w3c_touch_events.enabled": 1,
        "layout.css.devPixelsPerPx": "1.0",
        "devtools.console.stdout.content": True,
        # The page's clipboard read back without a paste prompt.
        "dom.events.testing.asyncClipboard": True,
    }
    # WebDriver's codes for the keys the checks press.
    KEYS = {
        "F1": "\ue031", "F2": "\ue032", "Escape": "\ue00c", "Enter": "\ue006", "Tab": "\ue004",
        "ArrowDown": "\ue015", "ArrowUp": "\ue013", "ArrowRight": "\ue014", "ArrowLeft": "\ue012",
        "Space": " ", "Alt": "\ue00a", "Shift": "\ue008",
    }

    def _start(self, window, extra_args, timeout):
        # Downloads go, unasked, to a folder of the profile.
        self.downloads = os.path.join(self.profile, "downloads")
        os.mkdir(self.downloads)
        prefs = dict(self.PREFS, **{"browser.download.folderList": 2, "browser.download.dir": self.downloads,
                                    "browser.download.useDownloadDir": True,
                                    "browser.download.always_ask_before_handling_new_types": False})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for k, v in prefs.items():
                f.write(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n")
        self._launch([FIREFOX, "--headless", "--no-remote", "--profile", self.profile,
                      "--remote-debugging-port", "0", f"--window-size={window[0]},{window[1]}",
                      *extra_args, "about:blank"])
        # Firefox names the port it took in its profile.
        port = json.loads(self._wait_for_file(os.path.join(self.profile, "WebDriverBiDiServer.json"),
                                              lambda t: "ws_port" in json.loads(t), timeout))["ws_port"]
        self._connect(f"ws://127.0.0.1:{port}/session", timeout)
        # A new profile can take a while to start on a busy machine.
        self.call("session.new", {"capabilities": {}}, timeout=60)
        self.call("session.subscribe", {"events": ["log.entryAdded", "browsingContext.load",
                                                   "browsingContext.contextCreated", "network.beforeRequestSent",
                                                   "network.responseCompleted", "network.fetchError"]})
        self.context = self.call("browsingContext.getTree", {"maxDepth": 0})["contexts"][0]["context"]
        self.own_contexts = {self.context}
        self.viewport(*window)

    def _error(self, reply):
        return f"{reply.get('error')}: {reply.get('message')}" if reply.get("type") == "error" else None

    def _quit(self):
        self.ws.settimeout(2)
        self.call("browser.close", timeout=5)

    def new_tab(self, url="about:blank"):
        """Opens a tab in front of the page's; its context id."""
        tab = self.call("browsingContext.create", {"type": "tab"})["context"]
        self.own_contexts.add(tab)
        if url != "about:blank":
            self.call("browsingContext.navigate", {"context": tab, "url": url, "wait": "complete"})
        self.activate(tab)
        return tab

    def activate(self, tab=None):
        self.call("browsingContext.activate", {"context": tab or self.context})

    def close_tab(self, tab):
        self.call("browsingContext.close", {"context": tab})

    def front(self):
        """Closes every tab but ours and brings ours to the front."""
        for c in self.call("browsingContext.getTree", {"maxDepth": 0})["contexts"]:
            if c["context"] != self.context:
                try:
                    self.call("browsingContext.close", {"context": c["context"]})
                except ProtocolError:
                    pass
        self.call("browsingContext.activate", {"context": self.context})

    # -- the page

    def navigate(self, url, timeout=30):
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"},
                  timeout=timeout)

    def reload(self, ready=None, timeout=30):
        self.call("browsingContext.reload", {"context": self.context, "wait": "complete"}, timeout=timeout)
        self.settle(ready, timeout)

    def evaluate(self, expression, await_promise=False, timeout=20):
        reply = self.call("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                              "awaitPromise": await_promise, "resultOwnership": "none"},
                          timeout=timeout)
        if reply["type"] == "exception":
            d = reply["exceptionDetails"]
            raise TestFailure(f"evaluating {expression!r} threw: {d.get('text')}")
        return _value(reply["result"])

    def preload(self, source):
        return self.call("script.addPreloadScript", {"functionDeclaration": f"() => {{ {source}\n}}",
                                                     "contexts": [self.context]})["script"]

    def unpreload(self, handle):
        self.call("script.removePreloadScript", {"script": handle})

    def viewport(self, width, height, scale=1):
        self.call("browsingContext.setViewport", {"context": self.context,
                                                  "viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": scale})

    def screenshot(self, clip=None):
        params = {"context": self.context, "origin": "viewport"}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"type": "box", "x": x, "y": y, "width": w, "height": h}
        return decode_png(base64.b64decode(self.call("browsingContext.captureScreenshot", params,
                                                     timeout=30)["data"]))

    def cookies(self):
        return self.call("storage.getCookies", {}).get("cookies", [])

    def offline(self, on=True):
        self.call("emulation.setNetworkConditions", {"networkConditions": {"type": "offline"} if on else None,
                                                     "contexts": [self.context]})

    # -- the clipboard and files

    def clipboard_text(self):
        return self.evaluate("navigator.clipboard.readText()", await_promise=True)

    def download(self, start, directory, timeout=10):
        before = set(os.listdir(self.downloads))
        start()
        deadline = time.monotonic() + timeout
        while True:
            now = set(os.listdir(self.downloads))
            new = [n for n in now - before if not n.endswith(".part")]
            if new and not any(n.endswith(".part") for n in now):
                shutil.move(os.path.join(self.downloads, new[0]), os.path.join(directory, new[0]))
                return new[0]
            if time.monotonic() > deadline:
                raise TestFailure(f"no download finished in {timeout} s")
            time.sleep(0.05)

    def choose_file(self, open_chooser, path):
        self.call("session.subscribe", {"events": ["input.fileDialogOpened"]})
        since = self.mark()
        open_chooser()
        chooser = self.wait_event("input.fileDialogOpened", since=since, timeout=5)
        self.call("input.setFiles", {"context": self.context, "element": chooser["element"], "files": [path]})

    # -- real input: one action sequence a call, as WebDriver has them

    def _perform(self, source):
        self.call("input.performActions", {"context": self.context, "actions": [source]})

    def _pointer(self, kind, steps):
        self._perform({"type": "pointer", "id": kind, "parameters": {"pointerType": kind}, "actions": steps})

    @staticmethod
    def _to(x, y):
        """Moves that end at (x, y) with a pointermove there, also when the
        pointer already stands there (left from the check before, say): a
        move to where it is fires nothing in Firefox."""
        return [{"type": "pointerMove", "x": round(x) + 1, "y": round(y), "duration": 0},
                {"type": "pointerMove", "x": round(x), "y": round(y), "duration": 0}]

    def move(self, x, y):
        self._pointer("mouse", self._to(x, y))

    def click(self, x, y, count=1):
        """A press and release there. Firefox numbers the clicks itself, and
        only within one action sequence: see double_click."""
        self._pointer("mouse", [*self._to(x, y), {"type": "pointerDown", "button": 0},
                                {"type": "pointerUp", "button": 0}])

    def double_click(self, x, y):
        self._pointer("mouse", [*self._to(x, y), {"type": "pointerDown", "button": 0},
                                {"type": "pointerUp", "button": 0}, {"type": "pointerDown", "button": 0},
                                {"type": "pointerUp", "button": 0}])

    def key(self, name, alt=False, shift=False, repeats=0):
        """WebDriver has no auto-repeat: a check that needs it is Chromium's."""
        if repeats:
            raise ProtocolError("WebDriver cannot auto-repeat a key")
        value = self.KEYS.get(name, name.lower())
        steps = [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        for held, on in (("Shift", shift), ("Alt", alt)):
            if on:
                steps = [{"type": "keyDown", "value": self.KEYS[held]}, *steps,
                         {"type": "keyUp", "value": self.KEYS[held]}]
        self._perform({"type": "key", "id": "keyboard", "actions": steps})

    def tap(self, x, y):
        self._pointer("touch", [{"type": "pointerMove", "x": round(x), "y": round(y), "duration": 0},
                                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    # -- what went wrong on the page

    def _problems(self, since):
        """Console errors and warnings, script errors, failed loads and
        requests to anywhere but the page's own files, tabs it opened."""
        out = []
        for _, _, method, p in self.events_since(since):
            if method == "log.entryAdded" and p.get("level") in ("error", "warn"):
                where = p.get("source", {}).get("context")
                if where and where not in self.own_contexts:
                    continue
                out.append(f"{p.get('type')} {p['level']}: {p.get('text')}")
            elif method == "network.beforeRequestSent":
                url = p["request"]["url"]
                if not self.is_local(url):
                    out.append(f"request outside the local server: {url}")
            elif method == "network.fetchError":
                out.append(f"failed request: {p.get('errorText')} for {p['request']['url']}")
            elif method == "network.responseCompleted" and p["response"]["status"] >= 400:
                out.append(f"HTTP {p['response']['status']} for {p['response']['url']}")
            elif method == "browsingContext.contextCreated" and p.get("parent") is None \
                    and p["context"] not in self.own_contexts:
                out.append(f"the browser opened another page: {p.get('url')}")
        return out
