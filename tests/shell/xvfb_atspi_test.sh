#!/bin/bash
# What a desktop screen reader hears of the real window over AT-SPI, in an
# X server and a session bus of its own: the window is named "Dulmar"; the
# information text, the counters and the clock are read as text; and a
# double-click that loses the white ball is told as the game's events, in
# order, by the "Game events" notification.
set -eu -o pipefail
bin=${1:?usage: xvfb_atspi_test.sh PATH_TO_DULMAR}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DULMAR_ATSPI_BUS:-}" ]; then
    for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (apt-get install at-spi2-core dbus)"; exit 77; }
    done
    /usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "SKIP: no pyatspi (apt-get install python3-pyatspi)"; exit 77; }
    exec env DULMAR_ATSPI_BUS=1 dbus-run-session -- "$0" "$@"
fi

. "$here/../support/xvfb-lib.sh"
need_tools Xvfb xdotool
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$tmp/bus.log" &
bus_pid=$!
trap 'kill $bus_pid 2>/dev/null || true; _xvfb_cleanup' EXIT
xvfb_start 640x560x24
xdotool mousemove 0 0
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dulmar_start "$bin"
/usr/bin/python3 "$here/atspi_listen.py" 5 "$tmp/heard.jsonl" &
listener=$!
for _ in $(seq 100); do grep -q '"ready"' "$tmp/heard.jsonl" 2>/dev/null && break; sleep 0.1; done
grep -q '"ready"' "$tmp/heard.jsonl" || fail "the listener found no window: $(cat "$tmp/heard.jsonl")"
# A shot from (90, 416), which sinks the white ball.
xdotool mousemove $((X + 10 + 90)) $((Y + 18 + 10 + 416))
sleep 0.2
xdotool click --repeat 2 --delay 80 1
wait "$listener" || fail "the listener failed"

/usr/bin/python3 - "$tmp/heard.jsonl" <<'PY'
import json
import sys

records = [json.loads(line) for line in open(sys.argv[1])]
nodes = {(r["node"], r["role"]): r for r in records if "node" in r}
bad = []
for name, role, starts in (("Dulmar", "frame", None), ("Information", "label", "Double-click behind"),
                           ("Shots", "text", "Shots : 0"), ("Balls left", "text", "Balls left : 9"),
                           ("Clock", "label", ""), ("Game events", "notification", "")):
    node = nodes.get((name, role))
    if node is None:
        bad.append(f"no {role} named {name!r}")
    elif starts is not None and (node["text"] is None or not node["text"].startswith(starts)):
        bad.append(f"{name!r} reads {node['text']!r}, not words starting {starts!r}")
heard = [(r["source"], r["data"]) for r in records if r.get("event") == "object:text-changed:insert"]
said = [data for source, data in heard if source == "Game events"]
if said != ["Shot 1.", "The white ball is sunk: game lost."]:
    bad.append(f"the game's events were heard as {said}")
if not any(source == "Information" and data.startswith("The white ball is gone!!!") for source, data in heard):
    bad.append("the information's new words were not heard")
if not any(source == "Clock" and data for source, data in heard):
    bad.append("the clock's time was not heard")
if bad:
    sys.exit("FAIL: " + "; ".join(bad) + f"\nheard: {heard}")
PY
echo "ok: the window, its texts and the game's events are heard over AT-SPI"
