# Sourced by the scripts that run dulmar in an X server of their own.
# Gives: $tmp (removed at exit), fail MESSAGE, xvfb_start [WxHxD],
# dulmar_start COMMAND... (sets $win and X Y WIDTH HEIGHT of its window),
# shoot and pixel X Y (window-relative screenshot pixels), menu_bar SCALE.
# Everything started here is stopped when the calling script exits.

tmp=$(mktemp -d)
xvfb_pid=
app_pid=
_xvfb_cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap _xvfb_cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number once it is ready.
# -noreset: dulmar's own check of the display connects and leaves before
# Qt connects, and a server that resets when its last client leaves can
# turn Qt away in between.
xvfb_start() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
    [ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    export DISPLAY=":$(head -n1 "$tmp/display")"
}

# Starts the command (dulmar, perhaps behind env) and waits for its window.
dulmar_start() {
    "$@" 2>"$tmp/dulmar.log" &
    app_pid=$!
    win=
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
        [ -n "$win" ] && break
        kill -0 "$app_pid" 2>/dev/null || fail "dulmar exited: $(cat "$tmp/dulmar.log")"
        sleep 0.1
    done
    [ -n "$win" ] || fail "no visible dulmar window"
    eval "$(xdotool getwindowgeometry --shell "$win")"  # X Y WIDTH HEIGHT
}

# Window-relative device pixels of a fresh screenshot, "x,y r,g,b" per line;
# pixel X Y prints one of them as "r,g,b".
shoot() {
    /usr/bin/import -window root -depth 8 "$tmp/root.png" || fail "screenshot failed"
    /usr/bin/convert "$tmp/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -depth 8 txt:- |
        sed -n 's/^\([0-9]*,[0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2,\3,\4/p' >"$tmp/pixels"
}
pixel() { awk -v k="$1,$2" '$1 == k { print $2; exit }' "$tmp/pixels"; }

# menu_bar SCALE: the menu bar's height in device pixels, found from the
# last screenshot: the rail's top edge (table row 12) lies 8 + 2 + 12
# logical pixels below the client area's top.
menu_bar() {
    for y in $(seq 0 $((80 * $1))); do
        if [ "$(pixel $((110 * $1)) "$y")" = "128,0,0" ]; then echo $((y - 22 * $1)); return; fi
    done
    fail "no table rail found in the window"
}
