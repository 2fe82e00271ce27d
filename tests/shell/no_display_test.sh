#!/bin/bash
# Started where no display can be reached, the program says so in one line
# on stderr and exits with a failure code: no abort, no core dump.
set -u
bin=${1:?usage: no_display_test.sh PATH_TO_DULMAR}

# A display number that no X server holds.
free=99
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

status=0
check() {  # name, then the environment settings for the run
    local name=$1
    shift
    local err rc lines
    err=$(env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" timeout 20 "$bin" 2>&1 >/dev/null)
    rc=$?
    lines=$(printf '%s\n' "$err" | grep -c .)
    if [ "$rc" -eq 0 ] || [ "$rc" -ge 124 ]; then
        echo "FAIL ($name): exit status $rc, wanted a plain failure" >&2
        status=1
    elif [ "$lines" -ne 1 ] || [[ $err != "dulmar: cannot open a display: "* ]]; then
        echo "FAIL ($name): stderr was not one 'dulmar: cannot open a display' line:" >&2
        printf '%s\n' "$err" >&2
        status=1
    else
        echo "ok ($name): $err"
    fi
}

check "DISPLAY unset"
check "DISPLAY empty" DISPLAY=
check "no server at :$free" DISPLAY=":$free"
check "xcb named explicitly" DISPLAY=":$free" QT_QPA_PLATFORM=xcb
exit $status
