#!/bin/bash
# Dulmar against Debian's gtkpool (another 2D pool game, the one a player
# would pick instead), side by side in one Xvfb: the CPU each takes in the
# 2 s after a break shot, and the X server's meanwhile.
#
#   bench/measure_break.sh DULMAR [ROUNDS]
#
# DULMAR is the game's binary; gtkpool must be installed (apt-get install
# gtkpool). Each round starts both programs afresh, one after the other,
# breaks with a real pointer (a double-click below the white ball; in
# gtkpool a long drag back from the cue ball) and reads
# /proc/PID/task/*/schedstat over the next 2 s. Prints medians.
set -eu -o pipefail
dulmar=${1:?usage: measure_break.sh DULMAR [ROUNDS]}
rounds=${2:-7}
gtkpool=/usr/games/gtkpool
for tool in Xvfb xdotool "$gtkpool"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
unset QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM

cpu_ns() {
    local sum=0 a f
    for f in /proc/"$1"/task/*/schedstat; do
        read -r a _ <"$f" 2>/dev/null && sum=$((sum + a))
    done
    echo "$sum"
}
window_of() {
    local w=""
    for _ in $(seq 50); do
        w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1 || true)
        [ -n "$w" ] && break
        sleep 0.1
    done
    echo "$w"
}
# measure NAME PID: program and X server CPU over 2 s, in % of a core.
measure() {
    local a0 x0 a1 x1
    a0=$(cpu_ns "$2"); x0=$(cpu_ns "$xvfb_pid")
    sleep 2
    a1=$(cpu_ns "$2"); x1=$(cpu_ns "$xvfb_pid")
    echo "$1 $(( (a1 - a0) / 200000 )) $(( (x1 - x0) / 200000 ))" >>"$tmp/figures"
}

for r in $(seq "$rounds"); do
    "$dulmar" >/dev/null 2>&1 &
    pid=$!
    w=$(window_of $pid)
    sleep 1
    # The window's client area starts below the menu bar; the table picture
    # 8 + 2 pixels in. The white ball's centre is at (160.5, 368.5).
    xdotool mousemove --window "$w" 170 480
    sleep 0.3
    xdotool click --repeat 2 --delay 80 1
    measure dulmar $pid
    kill $pid; wait $pid 2>/dev/null || true

    "$gtkpool" >/dev/null 2>&1 &
    pid=$!
    w=$(window_of $pid)
    sleep 1
    # Press on the cue ball and draw the cue far back: a full break.
    xdotool mousemove --window "$w" 218 246 mousedown 1
    for x in 198 168 138 108 78 48; do xdotool mousemove --window "$w" $x 246; sleep 0.03; done
    xdotool mouseup 1
    measure gtkpool $pid
    kill $pid; wait $pid 2>/dev/null || true
done

median() {
    grep "^$1 " "$tmp/figures" | awk -v c="$2" '{ print $c / 100 }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "CPU in the 2 s after a break, % of a core, medians of $rounds rounds"
echo "dulmar:  program $(median dulmar 2), X server $(median dulmar 3)"
echo "gtkpool: program $(median gtkpool 2), X server $(median gtkpool 3)"
