#!/bin/bash
# The program in its own X server with a scale far beyond any screen
# (QT_SCALE_FACTOR=250: the window alone is 120,750 pixels wide; the look
# makes the pictures at ratio 10 at most) and an address space of 2 GB, so
# that the memory is really refused rather than promised by overcommit: the
# window comes up and the program keeps running.
set -eu -o pipefail
bin=${1:?usage: xvfb_memory_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"
need_tools Xvfb xdotool prlimit
# AddressSanitizer reserves terabytes of address space at start: under a
# limit of 2 GB such a build cannot start at all, so there is nothing to try.
if grep -qa __asan_init "$bin"; then
    echo "skipped: built with AddressSanitizer"
    exit 77
fi

xvfb_start 1024x768x24
dulmar_start env QT_SCALE_FACTOR=250 prlimit --as=$((2 << 30)) "$bin"
# The first paints draw the table: give them time, then look again.
sleep 3
if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    wait "$app_pid" || status=$?
    fail "dulmar ended with status $status at scale 250 under a 2 GB limit: $(tail -n 5 "$tmp/dulmar.log")"
fi
echo "scale 250 under a 2 GB address space: running"
echo "ok"
