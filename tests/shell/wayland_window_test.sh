#!/bin/bash
# The real program as a native Wayland client of Weston's headless
# compositor, started as a Wayland desktop starts it (XDG_SESSION_TYPE and
# WAYLAND_DISPLAY, no QT_QPA_PLATFORM) with a DISPLAY where no X server
# answers: Qt's Wayland platform runs it, the window keeps its fixed size,
# its title is empty and its application id the desktop entry's, a
# screenshot shows the table and the rack at the same pixels as under X11,
# and when the compositor stops, by a signal it handles or one it cannot,
# the program ends promptly with a status and no core file.
set -eu -o pipefail
bin=${1:?usage: wayland_window_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"  # tmp, fail, need_tools, pixel
need_tools weston weston-screenshooter /usr/bin/convert

weston_pid=
trap 'if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; fi; _xvfb_cleanup' EXIT

# The compositor's socket and the screenshots stay inside the test's folder.
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR" "$tmp/run" "$tmp/shots"
socket=dulmar-test
# A plain background of a colour the game never shows, no panel, no fade
# in and no on-screen keyboard: only the window is on the screen.
cat >"$tmp/weston.ini" <<'INI'
[shell]
background-color=0xff2060a0
panel-position=none
locking=false
animation=none
startup-animation=none
[input-method]
path=
INI

# The screenshooter is let in by --debug, and reads pixels back only from
# the pixman renderer.
weston_start() {
    weston --config="$tmp/weston.ini" --backend=headless-backend.so --use-pixman --debug \
        --socket="$socket" --width=1024 --height=768 --idle-time=0 >"$tmp/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && return; sleep 0.1; done
    fail "weston did not start: $(cat "$tmp/weston.log")"
}

# Display numbers that no X server holds.
dead=99
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead + 1)); done

# Starts dulmar as a Wayland session would, its requests to the compositor
# logged by libwayland, in a folder of its own where a core file would land.
app_start() {
    (
        cd "$tmp/run"
        ulimit -c unlimited 2>/dev/null || true
        exec env -u QT_QPA_PLATFORM -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP XDG_SESSION_TYPE=wayland \
            WAYLAND_DISPLAY="$socket" DISPLAY=":$dead" WAYLAND_DEBUG=client "$bin" 2>"$tmp/dulmar.log"
    ) &
    app_pid=$!
    for _ in $(seq 100); do
        grep -q 'wl_surface@[0-9]*\.attach' "$tmp/dulmar.log" 2>/dev/null && return
        kill -0 "$app_pid" 2>/dev/null || fail "dulmar exited: $(grep -v '^\[' "$tmp/dulmar.log")"
        sleep 0.1
    done
    fail "dulmar drew no window"
}

# app_end HOW: the compositor stops (TERM: it closes its clients; KILL: it
# vanishes); dulmar must end within five seconds, not by a signal, without
# leaving a core file.
app_end() {
    kill -"$1" "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "dulmar hangs after the compositor got SIG$1"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -lt 128 ] || fail "dulmar died of signal $((status - 128)) after the compositor got SIG$1"
    compgen -G "$tmp/run/core*" >/dev/null && fail "dulmar left a core file after the compositor got SIG$1"
    echo "compositor stopped by SIG$1: dulmar ended with status $status: $(grep -v '^\[' "$tmp/dulmar.log" | tail -n1)"
}

weston_start
app_start

# Qt's Wayland platform runs it: its plugin is loaded, the X11 one is not.
plugins=$(grep -o '/platforms/lib[a-z-]*\.so' "/proc/$app_pid/maps" | sort -u | tr '\n' ' ')
[[ $plugins == *libqwayland* ]] || fail "not on Qt's Wayland platform; platform plugins loaded: $plugins"
[[ $plugins != *libqxcb* ]] || fail "Qt's X11 platform plugin is loaded: $plugins"
echo "platform plugins: $plugins"

# Wait past the clock's first tick, then look.
sleep 1.5

# What the program asked of the compositor: one fixed size, and an empty
# title as the last word (Qt sends the application's name first).
sizes=$(sed -n 's/.*-> xdg_toplevel@[0-9]*\.set_\(min\|max\)_size(\([0-9]*\), \([0-9]*\)).*/\1 \2 \3/p' "$tmp/dulmar.log")
echo "size limits:" $sizes
min=$(awk '$1 == "min" { v = $2 "x" $3 } END { print v }' <<<"$sizes")
max=$(awk '$1 == "max" { v = $2 "x" $3 } END { print v }' <<<"$sizes")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "the window's size is not fixed: at least $min, at most $max"
[ "${min%x*}" -eq 483 ] || fail "window is ${min%x*} pixels wide, not 483"
title=$(sed -n 's/.*-> xdg_toplevel@[0-9]*\.set_title(\(.*\))$/\1/p' "$tmp/dulmar.log" | tail -n1)
echo "title: $title"
[ "$title" = '""' ] || fail "the window's title is $title, not empty"
# ... and before the window first shows, so that no task bar flashes it.
title_line=$(grep -n -- '-> xdg_toplevel@[0-9]*\.set_title' "$tmp/dulmar.log" | tail -n1 | cut -d: -f1)
shown_line=$(grep -n -- '-> wl_surface@[0-9]*\.attach' "$tmp/dulmar.log" | head -n1 | cut -d: -f1)
[ "$title_line" -lt "$shown_line" ] || fail "the title was cleared only after the window was shown"
# A Wayland desktop finds the window's icon and name by its application
# id, the desktop entry's name.
app_id=$(sed -n 's/.*-> xdg_toplevel@[0-9]*\.set_app_id(\(.*\))$/\1/p' "$tmp/dulmar.log" | tail -n1)
echo "application id: $app_id"
[ "$app_id" = '"io.github.dulmar.Dulmar"' ] || fail "the window's application id is ${app_id:-not set}"

# The screenshot, "x,y r,g,b" per pixel of what differs from the plain
# background: the window with its frame. The screenshooter waits for the
# compositor's next frame, and spins if that never comes.
(cd "$tmp/shots" && WAYLAND_DISPLAY=$socket timeout 20 weston-screenshooter) || fail "weston-screenshooter failed"
shot=$(ls "$tmp/shots"/*.png 2>/dev/null | head -n1)
[ -n "$shot" ] || fail "weston-screenshooter wrote no picture"
# Plain PPM is read many times faster than ImageMagick's text form.
/usr/bin/convert "$shot" -trim +repage -depth 8 -compress none ppm:- | awk '
    NR == 2 { width = $1 } NR <= 3 { next }
    { for (i = 1; i <= NF; i++) {
          c[n % 3] = $i
          if (++n % 3 == 0) { p = n / 3 - 1; print p % width "," int(p / width), c[0] "," c[1] "," c[2] } } }' \
    >"$tmp/screen"

# A client cannot choose where its window goes: find the table by its
# rail, the one maroon run at least 200 pixels across (its top edge, table
# row 12) and 300 down (its left edge, table column 10).
read -r left top < <(awk '
    { split($1, p, ","); x = p[1] + 0; y = p[2] + 0; m = ($2 == "128,0,0")
      if (m && run_y == y && run_x == x - 1) run++; else run = m
      if (m) { run_x = x; run_y = y }
      if (run >= 200 && top == "") top = y
      if (m && down_y[x] == y - 1) down[x]++; else down[x] = m
      if (m) down_y[x] = y
      if (down[x] >= 300 && (left == "" || x < left)) left = x }
    END { print left, top }' "$tmp/screen") || true
[ -n "${left:-}" ] && [ -n "${top:-}" ] || fail "no table rail on the screen"
ox=$((left - 10))
oy=$((top - 12))
echo "table picture at ($ox, $oy) in the window's frame"

# The checks, "name x y want" in the window frame's pixels; want is a
# colour, or "frame" for anything there but black. The frame, rail, cloth,
# pockets and balls at the rows the X11 test and the web page's tests read;
# then the client area (black, the table at 10, 10 in it): 483 pixels wide,
# ending 475 pixels below the table's top, with no black around it.
{
    grep -v -e '^#' -e '^$' "$(dirname "$0")/table_pixels.txt" |
        while read -r name x y colour; do
            # window-* rows are in pixels of the window with its 18-pixel
            # menu bar; the others in pixels of the table picture.
            if [[ $name == window-* ]]; then
                echo "$name $((ox - 10 + x)) $((oy - 10 - 18 + y)) $colour"
            else
                echo "$name $((ox + x)) $((oy + y)) $colour"
            fi
        done
    echo "client-left-column $((ox - 10)) $((oy + 200)) 0,0,0"
    echo "left-of-the-client $((ox - 11)) $((oy + 200)) frame"
    echo "client-right-column $((ox - 10 + 482)) $((oy + 200)) 0,0,0"
    echo "right-of-the-client $((ox - 10 + 483)) $((oy + 200)) frame"
    echo "client-bottom-row $((ox + 100)) $((oy - 10 + 484)) 0,0,0"
    echo "below-the-client $((ox + 100)) $((oy - 10 + 485)) frame"
} >"$tmp/checks"
# Only the pixels the checks read, so that each look-up is quick.
awk 'NR == FNR { want[$2 "," $3]; next } $1 in want' "$tmp/checks" "$tmp/screen" >"$tmp/pixels"
failures=0
while read -r name x y want; do
    got=$(pixel "$x" "$y")
    if [ "$want" = frame ] && [ -n "$got" ] && [ "$got" != 0,0,0 ]; then continue; fi
    [ "$got" = "$want" ] && continue
    echo "FAIL: $name at ($x, $y) in the window's frame is ${got:-outside it}, wanted $want" >&2
    failures=$((failures + 1))
done <"$tmp/checks"
[ "$failures" -eq 0 ] || fail "$failures check(s) of the screenshot failed"
echo "table, rack and the client area's 483 pixels: ok"
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(grep -v '^\[' "$tmp/dulmar.log")"

app_end TERM

# Once more, with a compositor that vanishes at once.
weston_start
app_start
app_end KILL
echo "ok"
