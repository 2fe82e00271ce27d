"""A small DevTools-protocol client for the web benchmarks: starts Debian's
headless Chromium on a fresh profile, talks to its one page over the
protocol's WebSocket, and reads the CPU time of Chromium's whole process
tree from /proc."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request

import websocket

CHROMIUM = "/usr/bin/chromium"
# Without the background-networking flags Chromium keeps calling out to a
# network this machine does not have.
FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
]


class ProtocolError(RuntimeError):
    pass


class Chromium:
    """One headless Chromium with one page, started on about:blank."""

    def __init__(self, extra_flags=(), window="1024,768", timeout=30):
        self.profile = tempfile.mkdtemp(prefix="dulmar-bench-chromium-")
        args = [CHROMIUM, *FLAGS, f"--user-data-dir={self.profile}",
                "--remote-debugging-port=0", f"--window-size={window}",
                *extra_flags, "about:blank"]
        self.log = open(os.path.join(self.profile, "stderr.log"), "wb")
        # Its own process group, so that closing it ends every child too.
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=self.log, start_new_session=True)
        self.pid = self.proc.pid
        self.events = []
        self._next_id = 0
        self.ws = None
        try:
            self._connect(timeout)
        except Exception:
            self.close()
            raise

    def _connect(self, timeout):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError(f"chromium exited with {self.proc.returncode}: "
                                   f"see {self.log.name}")
            try:
                with open(port_file) as f:
                    port = int(f.readline())
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as r:
                    pages = [t for t in json.load(r) if t["type"] == "page"]
                if pages:
                    break
            except (OSError, ValueError):
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.05)
        self.ws = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=timeout,
                                              suppress_origin=True)

    def call(self, method, **params):
        """Sends one command and returns its result; events that arrive
        meanwhile are kept in self.events."""
        self._next_id += 1
        mid = self._next_id
        self.ws.send(json.dumps({"id": mid, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == mid:
                if "error" in msg:
                    raise ProtocolError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def wait_event(self, method, timeout=30):
        """The first event METHOD not yet taken, waiting for it."""
        deadline = time.monotonic() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e["method"] == method:
                    return self.events.pop(i)
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no {method} event")
            self.ws.settimeout(left)
            msg = json.loads(self.ws.recv())
            if "method" in msg:
                self.events.append(msg)

    def evaluate(self, expression, await_promise=False):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise ProtocolError(f"{expression!r}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Polls EXPRESSION until it is truthy and returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"never true: {expression}")
            time.sleep(interval)

    def cpu(self):
        """(clock ticks, ns): utime + stime from /proc/PID/stat, and the run
        time from /proc/PID/task/*/schedstat, summed over the browser and
        every process below it."""
        return tree_cpu(self.pid)

    def close(self):
        if self.ws is not None:
            try:
                self.call("Browser.close")
            except Exception:
                pass
            self.ws.close()
            self.ws = None
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.pid, signal.SIGKILL)
            self.proc.wait()
        # Helpers that outlived the browser (its own group only).
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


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
