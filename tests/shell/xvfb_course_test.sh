#!/bin/bash
# The white ball in time on the real window, in its own X server: a break
# double-clicked at table (160, 440) rolls along dulmar-sim's course, frame
# by frame, and rests when the driver's does; and a replay file plays for
# its recorded length. The window is grabbed by dulmar_course_grab, which
# also sends the double-click, and the grabs are held to the driver's
# course by course_check.py (tests/support/course.py, which the page's
# course test shares).
set -eu -o pipefail
bin=${1:?usage: xvfb_course_test.sh DULMAR COURSE_GRAB DULMAR_SIM}
grab=${2:?usage: xvfb_course_test.sh DULMAR COURSE_GRAB DULMAR_SIM}
sim=${3:?usage: xvfb_course_test.sh DULMAR COURSE_GRAB DULMAR_SIM}
here=$(dirname "$0")

. "$here/../support/xvfb-lib.sh"
need_tools Xvfb xdotool python3

xvfb_start 640x560x24
dulmar_start "$bin"  # sets win, X Y WIDTH HEIGHT
sleep 0.5
# The break: the pointer at table (160, 440), the table at window (10, 28),
# grabbed every 8 ms for 2 s.
status=0
"$grab" "$win" shot 170 468 2000 8 >"$tmp/break.txt" || status=$?
[ "$status" -eq 0 ] || { [ "$status" -eq 77 ] && exit 77; fail "grabbing the break failed ($status)"; }
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"
python3 "$here/course_check.py" break "$tmp/break.txt" "$sim"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

# The replay from its file: grabbed every 10 ms from when the window
# shows until well past the replay's end, whose first shot comes 2 s in.
python3 -c "import sys; sys.path.insert(0, '$here/../support'); import course; print(course.replay_text(), end='')" \
    >"$tmp/game.dulmar"
dulmar_start "$bin" "$tmp/game.dulmar"
"$grab" "$win" watch 11000 10 >"$tmp/replay.txt" || fail "grabbing the replay failed"
python3 "$here/course_check.py" replay "$tmp/replay.txt" "$sim"
echo "ok"
