#!/usr/bin/python3
"""The Dulmar page installed and offline: its manifest makes it installable
(Chromium's own check), after one visit it plays a shot to dulmar-sim's end
with the server stopped and the network gone, and a new version published
in its folder replaces the kept one at the next visit, the old cache
deleted.

Usage: page_offline_test.py WEB_DIR [--sim DULMAR_SIM] [--browser chromium|firefox]
The checks serve a copy of WEB_DIR, in which one of them publishes a new
version.
"""

import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import page_support as ps
from page_support import TestFailure

SOURCE = os.path.join(ps.HERE, "..", "..", "src", "web")
BELOW_WHITE = (160, 430)


def worker(web_dir):
    """The worker's cache name and the files it keeps, as web_dir serves it."""
    with open(os.path.join(web_dir, "sw.js")) as f:
        text = f.read()
    cache = re.search(r'const CACHE = "([^"]+)";', text)
    files = re.search(r"const FILES = (\[.*?\]);", text)
    if not cache or not files:
        raise TestFailure("sw.js names no CACHE or FILES")
    return cache.group(1), json.loads(files.group(1))


def kept(page, cache, timeout=15):
    """Waits until the page's worker is active and cache holds as many files
    as it keeps; then the cache names of the origin and the URLs in cache."""
    _, files = worker(page.b.web_dir)
    probe = f"""(async () => {{
        const r = await navigator.serviceWorker.getRegistration();
        if (!r || !r.active || r.active.state !== 'activated' || !(await caches.has({json.dumps(cache)})))
            return null;
        const urls = (await (await caches.open({json.dumps(cache)})).keys()).map((q) => q.url);
        return urls.length === {len(files)} ? {{names: await caches.keys(), urls}} : null;
    }})()"""
    return page.wait(lambda: page.b.evaluate(probe, await_promise=True), f"the worker to keep {cache}", timeout, 0.2)


def load_and_keep(page):
    page.load()
    cache, _ = worker(page.b.web_dir)
    return cache, kept(page, cache)


def hex_colour(rgb):
    return "#{:02x}{:02x}{:02x}".format(*rgb)


@ps.chromium_only("asks Chromium's own installability check")
def check_installable(page, sim):
    """No installability error; the manifest names the game, its scalable
    icon, a standalone window and the table's colours."""
    load_and_keep(page)
    errors = page.b.send("Page.getInstallabilityErrors", {})["installabilityErrors"]
    if errors:
        raise TestFailure("Chromium would not install the page: " +
                          "; ".join(f"{e['errorId']} {e.get('errorArguments', '')}" for e in errors))
    reply = page.b.send("Page.getAppManifest", {})
    if reply.get("errors"):
        raise TestFailure(f"the manifest has errors: {reply['errors']}")
    manifest = json.loads(reply["data"])
    colours = {name: rgb for name, _, _, rgb in ps.table_rows()}
    want = {"name": "Dulmar", "display": "standalone", "theme_color": hex_colour(colours["cloth-left"]),
            "background_color": hex_colour(colours["frame-left"])}
    bad = [f"{k} is {manifest.get(k)!r}, not {v!r}" for k, v in want.items() if str(manifest.get(k)).lower() != v.lower()]
    icons = [i for i in manifest.get("icons", []) if i.get("type") == "image/svg+xml" and i.get("sizes") == "any"]
    if not icons:
        bad.append(f"no scalable icon of any size: {manifest.get('icons')}")
    for icon in icons:
        if not os.path.isfile(os.path.join(page.b.web_dir, icon["src"])):
            bad.append(f"the icon {icon['src']} is not in the page's folder")
    if bad:
        raise TestFailure("the manifest: " + "; ".join(bad))


def check_plays_offline(page, sim):
    """After one visit, with the server stopped and the network gone, a
    reload plays a shot that ends where the driver's does, and the folder's
    address opens the page."""
    load_and_keep(page)
    b = page.b
    port = b.server.port
    b.server.close()
    b.offline(True)
    try:
        b.reload(ready="window.dulmar.ready")
        page.b.double_click(*page.at_table(*BELOW_WHITE))
        want, _ = sim.shot(*BELOW_WHITE)
        ps.expect_same_state(page.wait_rest(), want, "after the shot, offline")
        # The folder's own address, as scripts/web.sh gives it, is the page too.
        b.open("", ready="window.dulmar.ready")
    finally:
        b.offline(False)
        b.server = ps.browsers.StaticServer(b.web_dir, port)


def publish(web_dir, marker):
    """A new version of the page in web_dir: index.html marked, and the
    served worker renamed to the cache that the build's hashing gives the
    changed files (its code stays the one under test)."""
    path = os.path.join(web_dir, "index.html")
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(text.replace("<title>", f'<meta name="dulmar-version" content="{marker}">\n<title>', 1))
    old, files = worker(web_dir)
    with tempfile.TemporaryDirectory() as scratch:
        for name in files:
            shutil.copy(os.path.join(web_dir, name), scratch)
        subprocess.run([sys.executable, os.path.join(SOURCE, "offline_worker.py"), os.path.join(SOURCE, "sw.js.in"),
                        scratch, *files], check=True)
        new, _ = worker(scratch)
    with open(os.path.join(web_dir, "sw.js")) as f:
        text = f.read()
    with open(os.path.join(web_dir, "sw.js"), "w") as f:
        f.write(text.replace(old, new))


def check_new_version_replaces_old(page, sim):
    """A version published after the first visit is fetched whole at the
    next visit, the old version's cache deleted, and the visit after shows
    it and plays."""
    old, first = load_and_keep(page)
    if first["names"] != [old]:
        raise TestFailure(f"after the first visit the caches are {first['names']}, not just {old}")
    web_dir = page.b.web_dir
    saved = {name: open(os.path.join(web_dir, name), "rb").read() for name in ("index.html", "sw.js")}
    try:
        publish(web_dir, "next")
        new, _ = worker(web_dir)
        if new == old:
            raise TestFailure(f"a changed index.html left the cache's name {old}: a new version would not be kept")
        page.b.reload(ready="window.dulmar.ready")
        kept(page, new)
        # The new worker deletes the old cache as it takes over, a moment
        # after its own cache is full.
        names = "caches.keys()"
        try:
            page.wait(lambda: page.b.evaluate(names, await_promise=True) == [new], "", 10, 0.2)
        except TestFailure:
            raise TestFailure(f"after the visit that found the new version the caches are "
                              f"{page.b.evaluate(names, await_promise=True)}, not just {new}") from None
        page.b.reload(ready="window.dulmar.ready")
        shown = page.b.evaluate("document.querySelector('meta[name=\"dulmar-version\"]')?.content ?? null")
        if shown != "next":
            raise TestFailure(f"the visit after shows the old version (marker {shown!r})")
        page.b.double_click(*page.at_table(*BELOW_WHITE))
        want, _ = sim.shot(*BELOW_WHITE)
        ps.expect_same_state(page.wait_rest(), want, "after a shot in the new version")
    finally:
        for name, data in saved.items():
            with open(os.path.join(web_dir, name), "wb") as f:
                f.write(data)


class _ByTimeHandler(ps.browsers.http.server.SimpleHTTPRequestHandler):
    """Python's own server as scripts/web.sh runs it: no Cache-Control, and
    "not modified" for a file whose time is not after the one asked about."""

    def log_message(self, format, *args):
        pass


def check_new_build_past_not_modified(page, sim):
    """A new build whose files keep their sizes and times, served by a
    server that answers by the files' times, shows at the visit after next."""
    b = page.b
    port = b.server.port
    b.server.close()
    handler = ps.browsers.functools.partial(_ByTimeHandler, directory=b.web_dir)
    httpd = ps.browsers.http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    httpd.daemon_threads = True
    ps.browsers.threading.Thread(target=httpd.serve_forever, daemon=True).start()
    web_dir = b.web_dir
    names = ("index.html", "sw.js")
    saved = {name: open(os.path.join(web_dir, name), "rb").read() for name in names}
    try:
        old, _ = load_and_keep(page)
        times = {name: os.stat(os.path.join(web_dir, name)) for name in names}
        # The same number of bytes in every file, and the same times.
        path = os.path.join(web_dir, "index.html")
        text = saved["index.html"].decode()
        marked = text.replace("with ten balls", "with TEN BALLS", 1)
        if marked == text:
            raise TestFailure("index.html no longer describes the game 'with ten balls': mark it otherwise")
        with open(path, "w") as f:
            f.write(marked)
        _, files = worker(web_dir)
        with tempfile.TemporaryDirectory() as scratch:
            for name in files:
                shutil.copy(os.path.join(web_dir, name), scratch)
            subprocess.run([sys.executable, os.path.join(SOURCE, "offline_worker.py"),
                            os.path.join(SOURCE, "sw.js.in"), scratch, *files], check=True)
            new, _ = worker(scratch)
        sw = saved["sw.js"].decode().replace(old, new)
        with open(os.path.join(web_dir, "sw.js"), "w") as f:
            f.write(sw)
        for name in names:
            if len(open(os.path.join(web_dir, name), "rb").read()) != len(saved[name]):
                raise TestFailure(f"the new {name} is not the old one's size")
            os.utime(os.path.join(web_dir, name), ns=(times[name].st_atime_ns, times[name].st_mtime_ns))
        b.reload(ready="window.dulmar.ready")
        try:
            kept(page, new, timeout=10)
        except TestFailure:
            pass  # told below, by what the next visit shows
        b.reload(ready="window.dulmar.ready")
        shown = b.evaluate("document.querySelector('meta[name=\"description\"]').content")
        if "TEN BALLS" not in shown:
            raise TestFailure(f"the visit after next still shows the old build (cache {old}, not {new}): {shown!r}")
    finally:
        for name, data in saved.items():
            with open(os.path.join(web_dir, name), "wb") as f:
                f.write(data)
        httpd.shutdown()
        httpd.server_close()
        b.server = ps.browsers.StaticServer(web_dir, port)


if __name__ == "__main__":
    # The checks change the served folder: they get a copy.
    web_dir = next((a for a in sys.argv[1:] if not a.startswith("-") and os.path.isdir(a)), None)
    if web_dir:
        copy = tempfile.mkdtemp(prefix="dulmar-offline-")
        atexit.register(shutil.rmtree, copy, True)
        shutil.copytree(web_dir, copy, dirs_exist_ok=True)
        sys.argv[sys.argv.index(web_dir)] = copy
    # Offline first, on the fresh profile: Chromium's installability check
    # fetches the start page through the worker, which must not be what
    # lets the folder's address open offline.
    ps.main([check_plays_offline, check_installable, check_new_version_replaces_old,
             check_new_build_past_not_modified], __doc__)
