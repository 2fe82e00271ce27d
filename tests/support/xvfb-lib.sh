# Sourced by the scripts that run dulmar in an X server of their own.
# Gives: $tmp (removed at exit), fail MESSAGE, xvfb_start [WxHxD],
# dulmar_start COMMAND... (sets $win and X Y WIDTH HEIGHT of its window),
# shoot and pixel X Y (window-relative screenshot pixels), menu_bar SCALE.
# Everything started here is stopped when the calling script exits.

tmp=$(mktemp -d)
xvfb_pid=
app_pid=
# Safe under set -e: a process that is gone already stops nothing here.
_xvfb_cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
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
        win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1) || true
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

# need_tools TOOL...: a test that lacks one reports itself skipped (77).
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
    done
}

# shoot_window WID: like shoot, for another top-level window of the
# program (a dialog); X Y WIDTH HEIGHT stay those of the main window.
shoot_window() {
    local X Y WIDTH HEIGHT WINDOW SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    shoot
}

# wait_window TITLE: the id of the program's visible window so named.
wait_window() {
    local id
    for _ in $(seq 50); do
        id=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^$1\$" 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    fail "no window \"$1\" came up"
}

# wait_gone WID: waits until the window is no longer shown.
wait_gone() {
    for _ in $(seq 50); do
        xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    fail "window $1 did not close"
}

# The checks below read the last screenshot's pixels and print what they
# found; each fails the script on a fault. SCALE is the device pixels per
# logical pixel; MENU the menu bar's height in device pixels.

# counter_borders SCALE MENU: the shots and balls-left boxes have a visible
# sunken border: light and dark edges that differ from the black window,
# darker above than below.
counter_borders() {
    local s=$1 menu=$2 name left top width height top_px bottom_px left_px right_px
    while read -r name left top width height; do
        top_px=$(pixel $((s * (left + width / 2))) $((menu + s * top)))
        bottom_px=$(pixel $((s * (left + width / 2))) $((menu + s * (top + height) - 1)))
        left_px=$(pixel $((s * left)) $((menu + s * (top + height / 2))))
        right_px=$(pixel $((s * (left + width) - 1)) $((menu + s * (top + height / 2))))
        echo "$name box border: top $top_px, bottom $bottom_px, left $left_px, right $right_px"
        for px in "$top_px" "$bottom_px" "$left_px" "$right_px"; do
            [ "$px" != "0,0,0" ] || fail "the $name box's border is black on the black window"
        done
        _brightness "$top_px" "$bottom_px" || fail "the $name box's border is not darker above than below"
        _brightness "$left_px" "$right_px" || fail "the $name box's border is not darker left than right"
    done <<'BOXES'
shots 360 200 97 27
balls-left 360 296 97 25
BOXES
}
_brightness() {  # true when colour $1 is darker than colour $2
    awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, ","); split(b, q, ",")
        exit !(p[1] + p[2] + p[3] < q[1] + q[2] + q[3]) }'
}

# instruction_tails SCALE: in the instructions dialog's last screenshot,
# lines 2 to 5 (boxes 19 pixels high, 16 apart) show the tails of their g,
# p and y in their last three rows, which the next line's box covers.
instruction_tails() {
    local s=$1 y ink
    for y in 48 64 80 96; do
        ink=$(awk -v x0=$((s * 32)) -v x1=$((s * 337)) -v y0=$((s * (y + 16))) -v y1=$((s * (y + 19))) '
            { split($1, p, ","); split($2, c, ",")
              if (p[1] >= x0 && p[1] < x1 && p[2] >= y0 && p[2] < y1 && c[1] + c[2] + c[3] < 600) n++ }
            END { print n + 0 }' "$tmp/pixels")
        echo "instructions line at $y: $ink device pixels of letter tails under the next line's box"
        [ "$ink" -gt 0 ] || fail "the tails of the letters of the line at $y are cut off"
    done
}

# plain_button_box: the last screenshot (a message box) has text and no
# picture: no pixel of the olive green of the theme's check mark (106,121,91
# at its darkest); the rest of a box is grey, black and a blue outline.
plain_button_box() {
    local counts
    counts=$(awk '{ split($2, c, ",")
            if (c[2] > c[1] + 8 && c[2] > c[3] + 8) green++
            if (c[1] < 100 && c[2] < 100 && c[3] < 100) ink++ }
        END { print green + 0, ink + 0 }' "$tmp/pixels")
    echo "message box: green pixels, text pixels: $counts"
    [ "${counts#* }" -gt 0 ] || fail "the message box shows no text"
    [ "${counts% *}" -eq 0 ] || fail "the message box shows a picture (${counts% *} green pixels)"
}
