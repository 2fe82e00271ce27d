#!/bin/bash
# Writes a picture of the main window, as it looks right after start with
# the clock running, to OUT.png. Builds nothing: it runs a built dulmar
# (the second argument, or build/src/shell/dulmar) in its own Xvfb.
set -eu -o pipefail
out=${1:?usage: screenshot.sh OUT.png [PATH_TO_DULMAR]}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${2:-$here/build/src/shell/dulmar}
[ -x "$bin" ] || { echo "screenshot.sh: no program at $bin: build it first" >&2; exit 1; }

. "$(dirname "$0")/../tests/support/xvfb-lib.sh"

xvfb_start 1024x768x24

dulmar_start "$bin"  # sets win, X Y WIDTH HEIGHT

sleep 1.5  # past the clock's first tick
/usr/bin/import -window root "$tmp/root.png" || fail "screenshot failed"
/usr/bin/convert "$tmp/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$out" || fail "cannot write $out"
echo "wrote $out (${WIDTH}x${HEIGHT})"
