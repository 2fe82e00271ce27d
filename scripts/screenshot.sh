#!/bin/bash
# Writes a picture of the main window, as it looks right after start with
# the clock running, to OUT.png. Builds nothing: it runs a built dulmar
# (the second argument, or build/src/shell/dulmar) in its own Xvfb.
set -u
out=${1:?usage: screenshot.sh OUT.png [PATH_TO_DULMAR]}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${2:-$here/build/src/shell/dulmar}
[ -x "$bin" ] || { echo "screenshot.sh: no program at $bin: build it first" >&2; exit 1; }

tmp=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
die() { echo "screenshot.sh: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || die "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"

"$bin" 2>/dev/null &
app_pid=$!
win=
for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || die "no dulmar window appeared"
eval "$(xdotool getwindowgeometry --shell "$win")"  # X Y WIDTH HEIGHT

sleep 1.5  # past the clock's first tick
/usr/bin/import -window root "$tmp/root.png" || die "screenshot failed"
/usr/bin/convert "$tmp/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$out" || die "cannot write $out"
echo "wrote $out (${WIDTH}x${HEIGHT})"
