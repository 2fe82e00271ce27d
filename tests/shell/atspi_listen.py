#!/usr/bin/python3
"""What a desktop screen reader learns of the game over AT-SPI.

    atspi_listen.py SECONDS OUT

Finds the application "Dulmar" on the accessibility bus, writes its
accessible tree (name, role, text of each node) to OUT as JSON lines, then
listens for SECONDS and writes each text insertion and description change
it sends, as a screen reader hears them.
"""
import json
import sys

import pyatspi
from gi.repository import GLib

APP = "Dulmar"


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def main():
    seconds, out_path = float(sys.argv[1]), sys.argv[2]
    out = open(out_path, "w", buffering=1)

    def write(record):
        out.write(json.dumps(record) + "\n")

    def walk(node, depth=0):
        if node is None or depth > 12:
            return
        write({"node": node.name, "role": node.getRoleName(), "text": text_of(node),
               "description": node.description})
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), depth + 1)

    def find_app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP:
                return app
        return None

    def heard(event):
        app = event.host_application
        if app is None or app.name != APP:
            return
        write({"event": event.type, "source": event.source.name, "role": event.source.getRoleName(),
               "data": event.any_data if isinstance(event.any_data, str) else None})

    app = None
    for _ in range(100):
        app = find_app()
        if app is not None:
            break
        GLib.usleep(100_000)
    if app is None:
        desktop = pyatspi.Registry.getDesktop(0)
        names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
        write({"error": f"no application named {APP} on the accessibility bus, only {names}"})
        return 1
    walk(app)
    write({"ready": True})
    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert", "object:property-change")
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
