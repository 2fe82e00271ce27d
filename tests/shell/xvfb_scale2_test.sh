#!/bin/bash
# The real program in its own X server with QT_SCALE_FACTOR=2: the balls
# must be painted at the screen's own resolution, not as a scale-1 picture
# blown up to 2 x 2 blocks. A ball's round edge shows steps finer than two
# device pixels, the hatch lines are one device pixel fine, and a real
# double-click, given in device pixels, still shoots. The counter boxes'
# borders and the instructions' letters are whole at this scale too.
set -eu -o pipefail
bin=${1:?usage: xvfb_scale2_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"
need_tools Xvfb xdotool /usr/bin/import /usr/bin/convert

xvfb_start 1400x1200x24

dulmar_start env QT_SCALE_FACTOR=2 "$bin"  # sets win, X Y WIDTH HEIGHT
[ "$WIDTH" -eq 966 ] || fail "window is $WIDTH device pixels wide, not 2 x 483"

sleep 1
shoot

menu=$(menu_bar 2) || exit 1
echo "menu bar: $menu device pixels"
counter_borders 2 "$menu"
# Table pixel (x, y) covers device pixels 2(10 + x) .. 2(10 + x) + 1.
ox=20
oy=$((menu + 20))

# The device pixels of one ball's 17 x 17 square, as a grid file of
# "i j r,g,b" with i, j counted in device pixels from the square's corner.
ball_grid() {  # left top (table pixels of the ball's square)
    awk -v x0=$((ox + 2 * $1)) -v y0=$((oy + 2 * $2)) '
        { split($1, p, ","); i = p[1] - x0; j = p[2] - y0
          if (i >= 0 && i < 34 && j >= 0 && j < 34) print i, j, $2 }' "$tmp/pixels" >"$tmp/grid"
    [ "$(wc -l <"$tmp/grid")" -eq 1156 ] || fail "ball square at $1,$2 is not inside the window"
}

failures=0
check() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Round edges: of the 2 x 2 device blocks that make up one table pixel each,
# a blown-up picture has every one in a single colour. The silver ball and
# the white ball have no hatching, so only their edges can break that.
for b in "silver 160 240" "white 152 360"; do
    read -r name left top <<<"$b"
    ball_grid "$left" "$top"
    mixed=$(awk '{ c[$1 "," $2] = $3 }
        END { for (i = 0; i < 34; i += 2) for (j = 0; j < 34; j += 2) {
                a = c[i "," j]
                if (a != c[i + 1 "," j] || a != c[i "," j + 1] || a != c[i + 1 "," j + 1]) n++ }
              print n + 0 }' "$tmp/grid")
    shades=$(awk '{ print $3 }' "$tmp/grid" | sort -u | wc -l)
    echo "$name ball: $mixed of 289 table pixels split at device resolution, $shades shades"
    [ "$mixed" -ge 16 ] || check "the $name ball's edge is drawn in 2 x 2 blocks ($mixed split)"
done

# Hatch lines: runs of hatch-black pixels between the ball's outlines, across
# the lines. Straight lines: one device pixel. Diagonal ones, cut along a
# row: at most two (a one-pixel line at 45 degrees meets a row in one or two).
# Runs are measured in each of four middle rows or columns, so that an
# offset of a line never decides.
hatch_runs() {  # axis (row|col) left top fill
    ball_grid "$2" "$3"
    awk -v axis="$1" -v fill="$4" '
        function dark(c,  v) { split(c, v, ","); return v[1] < 64 && v[2] < 64 && v[3] < 64 }
        { c[$1 "," $2] = $3 }
        END {
          for (k = 15; k <= 18; k++) {
            first = -1; last = -1
            for (t = 0; t < 34; t++) {
              col = axis == "col" ? c[k "," t] : c[t "," k]
              if (col == fill) { if (first < 0) first = t; last = t }
            }
            run = 0
            for (t = first; t <= last + 1; t++) {
              col = axis == "col" ? c[k "," t] : c[t "," k]
              if (t <= last && dark(col)) run++
              else if (run) { printf "%d ", run; run = 0 }
            }
          }
          print ""
        }' "$tmp/grid"
}
while read -r name axis left top fill most; do
    runs=$(hatch_runs "$axis" "$left" "$top" "$fill")
    echo "$name hatch, widths across the lines: $runs"
    [ -n "${runs// /}" ] || { check "no $name hatch line found"; continue; }
    for r in $runs; do
        [ "$r" -le "$most" ] || { check "$name hatch line is $r device pixels wide, wanted at most $most"; break; }
    done
done <<'HATCH'
horizontal col 144 232 255,0,0 1
vertical row 176 248 192,0,192 1
rising row 128 264 0,0,255 2
falling row 160 280 255,255,0 2
HATCH
[ "$failures" -eq 0 ] || fail "$failures check(s) of the scale-2 picture failed"
echo "ball edges and hatch lines: device resolution"

# The shot, in device pixels: pointer below the white ball, real double-click.
[ "$(pixel $((ox + 2 * 160 + 1)) $((oy + 2 * 368 + 1)))" = "255,255,255" ] || fail "the white ball is not at its rack place"
xdotool windowfocus --sync "$win" || fail "could not focus the window"
xdotool mousemove $((X + ox + 2 * 160)) $((Y + oy + 2 * 430))
sleep 0.3
xdotool click --repeat 2 --delay 80 1
sleep 1
shoot
[ "$(pixel $((ox + 2 * 160 + 1)) $((oy + 2 * 368 + 1)))" != "255,255,255" ] || fail "the double-click did not shoot"
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"
echo "shot: the white ball left its place"

xdotool windowfocus --sync "$win" && xdotool key F1
dialog=$(wait_window "Playing Instructions") || exit 1
sleep 0.5
shoot_window "$dialog"
instruction_tails 2
echo "ok"
