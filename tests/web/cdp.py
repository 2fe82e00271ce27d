"""A small DevTools client for the page tests: headless Chromium on a fresh
profile, the page folder served on 127.0.0.1 from a thread, one page target
driven with real input events, everything it logs or fails to load kept,
and screenshots decoded with a PNG reader of its own.

Chromium is always stopped and its profile removed when the test ends, also
when it fails or is killed by CTest's timeout.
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
# Without the background-networking flags Chromium keeps calling out to a
# network this machine does not have.
CHROMIUM_FLAGS = [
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
WINDOW_WIDTH, WINDOW_HEIGHT = 1024, 768


def skip(reason):
    print(f"SKIP: {reason}", file=sys.stderr)
    sys.exit(77)


class TestFailure(Exception):
    pass


class CdpError(Exception):
    pass


def need(web_dir):
    """Exits 77 when something this test cannot do without is missing."""
    if not os.access(CHROMIUM, os.X_OK):
        skip(f"{CHROMIUM} is not installed (Debian package chromium)")
    if importlib.util.find_spec("websocket") is None:
        skip(f"the python module websocket is missing for {sys.executable} (Debian package python3-websocket)")
    if not os.path.isdir(web_dir):
        skip(f"the page folder {web_dir} does not exist: build the web preset first")
    if not os.path.isfile(os.path.join(web_dir, "index.html")):
        skip(f"no index.html in {web_dir}")


# --- The page folder, served from a thread.


class _Handler(http.server.SimpleHTTPRequestHandler):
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
    def __init__(self, directory):
        handler = functools.partial(_Handler, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.httpd.requests = []
        self.port = self.httpd.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def requests(self):
        return list(self.httpd.requests)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- PNG, as Chromium writes it: 8-bit RGB or RGBA, not interlaced.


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


# --- Chromium and its DevTools connection.


class Browser:
    """Headless Chromium with one page target attached (self.session)."""

    def __init__(self, web_dir):
        import websocket

        self.server = StaticServer(web_dir)
        self.web_dir = os.path.abspath(web_dir)
        # The page's own folder read as files (file://), when a check opens it so.
        self.file_origin = "file://" + self.web_dir + "/"
        self.profile = tempfile.mkdtemp(prefix="dulmar-web-")
        self.proc = None
        self.ws = None
        self._closed = False
        atexit.register(self.close)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, self._on_signal)

        self.log_path = os.path.join(self.profile, "chromium.log")
        self._log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [CHROMIUM, *CHROMIUM_FLAGS, f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
             f"--window-size={WINDOW_WIDTH},{WINDOW_HEIGHT}", "--force-device-scale-factor=1", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)

        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        lines = []
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise TestFailure(f"chromium exited with status {self.proc.returncode}: {self.log_tail()}")
            try:
                with open(port_file) as f:
                    lines = f.read().split("\n")
            except FileNotFoundError:
                lines = []
            if len(lines) >= 2 and lines[1].startswith("/devtools/"):
                break
            time.sleep(0.05)
        else:
            raise TestFailure(f"chromium wrote no DevToolsActivePort in 30 s: {self.log_tail()}")
        url = f"ws://127.0.0.1:{int(lines[0])}{lines[1].strip()}"
        # Chromium turns away a DevTools socket that names an origin.
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True, enable_multithread=True)
        self.ws.settimeout(None)

        self._next_id = 0
        self._lock = threading.Condition()
        self._replies = {}
        self.events = []  # (monotonic time, session id, method, params)
        self._reader_error = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

        # Pages the browser opens by itself (a key the page let through to
        # the browser, say) are reported; tabs a test opens are not.
        self.own_targets = set()
        self.call("Target.setDiscoverTargets", {"discover": True})
        self.session = self.attach(self._first_page())
        self.own_targets.add(self.target_id)

    # -- the wire

    def _read(self):
        try:
            while True:
                text = self.ws.recv()
                if not text:
                    raise ConnectionError("DevTools connection closed")
                msg = json.loads(text)
                with self._lock:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self.events.append((time.monotonic(), msg.get("sessionId"), msg["method"], msg.get("params", {})))
                    self._lock.notify_all()
        except Exception as e:  # the socket closed: every waiter learns why
            with self._lock:
                self._reader_error = e
                self._lock.notify_all()

    def call(self, method, params=None, session=None, timeout=20):
        """Sends one command and waits for its reply; raises CdpError on an error reply."""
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
                    raise TestFailure(f"{method}: lost chromium ({self._reader_error}): {self.log_tail()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TestFailure(f"{method}: no reply from chromium in {timeout} s")
                self._lock.wait(left)
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')} ({reply['error'].get('code')})")
        return reply.get("result", {})

    def send(self, method, params=None, timeout=20):
        """A command to the page."""
        return self.call(method, params, self.session, timeout)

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
                    raise TestFailure(f"waiting for {method}: lost chromium: {self.log_tail()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TestFailure(f"no {method} event in {timeout} s")
                self._lock.wait(left)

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
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(f"{domain}.enable", None, session)
        return session

    def new_tab(self, url="about:blank"):
        """Opens a tab (it comes to the front); its target id."""
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        self.own_targets.add(target)
        return target

    def front(self):
        """Closes every page but ours and brings ours to the front."""
        for t in self.call("Target.getTargets")["targetInfos"]:
            if t["type"] == "page" and t["targetId"] != self.target_id:
                try:
                    self.call("Target.closeTarget", {"targetId": t["targetId"]})
                except CdpError:
                    pass  # gone already
        self.call("Target.activateTarget", {"targetId": self.target_id})

    # -- the page

    def open(self, path="index.html", ready=None, timeout=30, from_file=False):
        """Loads the page from the local server (or straight from its folder
        as a file); then waits for the promise that the expression ready
        gives, if any."""
        since = self.mark()
        base = self.file_origin.rstrip("/") if from_file else self.server.origin
        reply = self.send("Page.navigate", {"url": f"{base}/{path}"})
        if reply.get("errorText"):
            raise TestFailure(f"loading the page failed: {reply['errorText']}")
        self.wait_event("Page.loadEventFired", since=since, timeout=timeout)
        if ready and self.evaluate(f"Promise.resolve({ready}).then(() => true)", True, timeout) is not True:
            raise TestFailure(f"the page never settled {ready}")

    def evaluate(self, expression, await_promise=False, timeout=20):
        reply = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": await_promise}, timeout)
        if "exceptionDetails" in reply:
            d = reply["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text")
            raise TestFailure(f"evaluating {expression!r} threw: {text}")
        return reply["result"].get("value")

    def rect(self, selector):
        """The element's bounding box in CSS pixels of the viewport: (left, top, width, height)."""
        r = self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                          " if (!e) return null; const r = e.getBoundingClientRect();"
                          " return [r.left, r.top, r.width, r.height]; })()")
        if r is None:
            raise TestFailure(f"the page has no {selector}")
        return tuple(r)

    def screenshot(self, clip=None):
        """The viewport (or clip, in CSS pixels) as device pixels."""
        params = {"format": "png"}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"x": x, "y": y, "width": w, "height": h, "scale": 1}
        return decode_png(base64.b64decode(self.send("Page.captureScreenshot", params, timeout=30)["data"]))

    # -- real input

    def mouse(self, kind, x, y, **extra):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, **extra})

    def move(self, x, y):
        self.mouse("mouseMoved", x, y, button="none")

    def click(self, x, y, count=1):
        self.mouse("mousePressed", x, y, button="left", buttons=1, clickCount=count)
        self.mouse("mouseReleased", x, y, button="left", buttons=0, clickCount=count)

    def double_click(self, x, y):
        """Pointer there, then two presses as a hand makes them."""
        self.move(x, y)
        self.click(x, y, 1)
        self.click(x, y, 2)

    KEYS = {
        "F1": ("F1", 112, None), "F2": ("F2", 113, None), "Escape": ("Escape", 27, None),
        "Enter": ("Enter", 13, "\r"), "Tab": ("Tab", 9, None), "ArrowDown": ("ArrowDown", 40, None),
        "ArrowUp": ("ArrowUp", 38, None), "ArrowRight": ("ArrowRight", 39, None),
        "ArrowLeft": ("ArrowLeft", 37, None), "Space": (" ", 32, " "),
    }

    def key(self, name, alt=False):
        """One key pressed and released; a letter (with alt) or a name from KEYS."""
        if name in self.KEYS:
            key, vk, text = self.KEYS[name]
            code = "Space" if name == "Space" else name
        else:
            key, vk, text, code = name.lower(), ord(name.upper()), name.lower(), "Key" + name.upper()
        mods = 1 if alt else 0
        if alt:
            self.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "Alt", "code": "AltLeft",
                                                 "windowsVirtualKeyCode": 18, "modifiers": 1})
        down = {"type": "keyDown" if text and not alt else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk, "modifiers": mods}
        if text and not alt:
            down["text"] = down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
                                             "modifiers": mods})
        if alt:
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "Alt", "code": "AltLeft",
                                                 "windowsVirtualKeyCode": 18})

    def tap(self, x, y):
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    # -- what went wrong on the page

    def problems(self, since=0):
        """Console errors and warnings, exceptions, log errors and warnings,
        failed loads and requests to anywhere but the local server, each as
        one line."""
        out = []
        origin = self.server.origin + "/"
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
                if not any(url.startswith(o) for o in (origin, self.file_origin, "data:", "blob:")):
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

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self.ws is not None:
            try:
                self.ws.settimeout(2)
                self.call("Browser.close", timeout=3)
            except Exception:
                pass
        if self.proc is not None and self.proc.poll() is None:
            try:
                self.proc.wait(3)
            except subprocess.TimeoutExpired:
                pass
        if self.proc is not None and self.proc.poll() is None:
            # Chromium's helpers run in its own session: end them all with it.
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
        elif self.proc is not None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.ws is not None:
            try:
                self.ws.close()
            except Exception:
                pass
        self.server.close()
        self._log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
