#!/bin/bash
# The real program in its own X server: the table, the balls, the clock and
# the counter boxes' borders as a screenshot shows them, the empty caption,
# a shot by a real double-click, whole letters in the instructions, the
# About box's plain button, and the end when another program destroys the
# window.
set -eu -o pipefail
bin=${1:?usage: xvfb_window_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"
need_tools Xvfb xdotool xprop /usr/bin/import /usr/bin/convert

xvfb_start 1024x768x24

dulmar_start "$bin"  # sets win, X Y WIDTH HEIGHT
[ "$WIDTH" -eq 483 ] || fail "window is $WIDTH pixels wide, not 483"

BLACK=0,0,0
WHITE=255,255,255

# Wait past the clock's first tick, then look.
sleep 1.5
shoot

menu=$(menu_bar 1) || exit 1
[ "$HEIGHT" -eq $((menu + 485)) ] || fail "window height $HEIGHT is not menu bar $menu + 485"
echo "menu bar: $menu pixels"

table() { pixel $((10 + $1)) $((menu + 10 + $2)); }
failures=0
expect() {  # name x y colour, in table pixels
    local got
    got=$(table "$2" "$3")
    if [ "$got" != "$4" ]; then
        echo "FAIL: $1 at table ($2, $3) is $got, wanted $4" >&2
        failures=$((failures + 1))
    fi
}

# The frame, rail, cloth and pockets, each ball at its rack centre, and the
# window's frames and borders; the web page's tests read the same rows.
rows="$(dirname "$0")/table_pixels.txt"
while read -r name x y colour; do
    if [[ $name == window-* ]]; then
        got=$(pixel "$x" "$y")
        if [ "$got" != "$colour" ]; then
            echo "FAIL: $name at window ($x, $y) is $got, wanted $colour" >&2
            failures=$((failures + 1))
        fi
    else
        expect "$name" "$x" "$y" "$colour"
    fi
done < <(grep -v -e '^#' -e '^$' "$rows")
# The rack alone, "ball x y r,g,b", for the shot below.
sed -n 's/^ball-//p' "$rows" >"$tmp/rack"
[ "$(wc -l <"$tmp/rack")" -eq 10 ] || fail "$rows does not hold the ten balls"

# The border of the table sits right outside the picture.
[ "$(pixel 8 $((menu + 100)))" != "$BLACK" ] || { echo "FAIL: no border left of the table" >&2; failures=$((failures + 1)); }

# The clock has ticked: Label1 (client 360,384 97x25) shows some text.
ink=$(awk -v top=$((menu + 386)) -v bottom=$((menu + 406)) '
    { split($1, p, ","); if (p[1] >= 362 && p[1] <= 454 && p[2] >= top && p[2] <= bottom && $2 != "128,0,0") n++ }
    END { print n + 0 }' "$tmp/pixels")
[ "$ink" -gt 0 ] || { echo "FAIL: the clock label is still empty" >&2; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || fail "$failures check(s) of the first screenshot failed"
echo "table, rack and clock: ok"

counter_borders 1 "$menu"

# The main window's caption is empty on the X window itself: Qt would put
# the program's name there.
for property in WM_NAME _NET_WM_NAME; do
    value=$(xprop -id "$win" "$property")
    echo "$value"
    [[ $value =~ ^$property\([A-Z0-9_]+\)\ =\ (\"\")?$ ]] || fail "the caption ($property) is not empty"
done

# The window asks the window manager for a title, a border and a close
# button and nothing more: its Motif hints name no minimise or maximise
# function or button (functions 0x8 and 0x10, decorations 0x20 and 0x40).
hints=$(xprop -id "$win" _MOTIF_WM_HINTS)
echo "$hints"
[[ $hints =~ =\ (0x[0-9a-f]+),\ (0x[0-9a-f]+),\ (0x[0-9a-f]+) ]] || fail "no Motif hints: $hints"
(( (BASH_REMATCH[1] & 3) == 3 && (BASH_REMATCH[2] & 0x38) == 0x20 && (BASH_REMATCH[3] & 0x60) == 0 )) ||
    fail "the Motif hints allow more than moving and closing: $hints"

# The shot: pointer below the white ball, a real double-click.
xdotool windowfocus --sync "$win" || fail "could not focus the window"
xdotool mousemove $((X + 10 + 160)) $((Y + menu + 10 + 430))
sleep 0.3
xdotool click --repeat 2 --delay 80 1
sleep 1
shoot

[ "$(table 160 368)" != "$WHITE" ] || fail "the white ball did not leave its rack place"
moved=0
while read -r ball x y colour; do
    [ "$ball" -eq 1 ] && continue
    [ "$(table "$x" "$y")" != "$colour" ] && moved=$((moved + 1))
done <"$tmp/rack"
[ "$moved" -gt 0 ] || fail "the white ball left but no object ball moved"
echo "shot: the white ball left its place and $moved object ball(s) moved"
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"

# F1: the instructions, every letter whole; Esc closes them.
xdotool windowfocus --sync "$win" && xdotool key F1
dialog=$(wait_window "Playing Instructions") || exit 1
sleep 0.5
shoot_window "$dialog"
instruction_tails 1
xdotool windowfocus --sync "$dialog" && xdotool key Escape
wait_gone "$dialog"

# Help > About by the keyboard: text, and no picture on its button.
xdotool windowfocus --sync "$win" && xdotool key alt+h
sleep 0.3
xdotool key a
about=$(wait_window "About Dulmar") || exit 1
sleep 0.5
shoot_window "$about"
plain_button_box
xdotool windowfocus --sync "$about" && xdotool key Return
wait_gone "$about"

# Another program destroys the main window: the program ends with it.
xdotool windowclose "$win"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "dulmar runs on after its window was destroyed"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "dulmar ended with status $status after its window was destroyed: $(cat "$tmp/dulmar.log")"
echo "window destroyed by another program: dulmar ended, status 0"
echo "ok"
