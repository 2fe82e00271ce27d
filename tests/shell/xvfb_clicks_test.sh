#!/bin/bash
# Runs of clicks on the real window, pressed by xdotool in its own X server:
# the second press of a double-click shoots, and so does the fourth of a
# quick run. The shot counter's pixels are compared with what it shows
# after one and after two shots, read on the way: four quick clicks are
# two shots, and two double-clicks 250 ms apart are two shots, as in the
# web page (tests/web/page_clicks_test.py).
set -eu -o pipefail
bin=${1:?usage: xvfb_clicks_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"
need_tools Xvfb xdotool /usr/bin/import /usr/bin/convert

xvfb_start 1024x768x24
dulmar_start "$bin"  # sets win, X Y WIDTH HEIGHT
sleep 0.5
shoot
menu=$(menu_bar 1) || exit 1

# The shots box (client 360,200 97x27) inside its border, as a checksum.
counter() {
    /usr/bin/import -window root -depth 8 "$tmp/root.png" || fail "screenshot failed"
    /usr/bin/convert "$tmp/root.png" -crop "93x23+$((X + 362))+$((Y + menu + 202))" +repage -depth 8 rgb:- |
        md5sum | cut -d' ' -f1
}
new_game() {
    xdotool windowfocus --sync "$win" key F2
    sleep 0.5  # longer than a double-click: the next press starts a run
}
# clicks XDOTOOL_CHAIN...: presses below the white ball, then a look.
clicks() {
    xdotool "$@"
    sleep 0.4
    counter
}

xdotool windowfocus --sync "$win"
xdotool mousemove $((X + 10 + 160)) $((Y + menu + 10 + 430))
sleep 0.3
none=$(counter)
one=$(clicks click --repeat 2 --delay 80 1)
sleep 1
two=$(clicks click --repeat 2 --delay 80 1)
[ "$none" != "$one" ] && [ "$one" != "$two" ] && [ "$none" != "$two" ] ||
    fail "the shot counter looks the same after 0, 1 and 2 double-clicks a second apart"

failures=0
# what, xdotool chain, the counter wanted (one or two)
while IFS='|' read -r what chain want; do
    new_game
    [ "$(counter)" = "$none" ] || fail "F2 did not start a new game before: $what"
    # shellcheck disable=SC2086 # the chain is words
    got=$(clicks $chain)
    if [ "$got" = "${!want}" ]; then
        echo "ok: $what: $want shot(s)"
    else
        shown=other; [ "$got" = "$none" ] && shown=none; [ "$got" = "$one" ] && shown=one
        [ "$got" = "$two" ] && shown=two
        echo "FAIL: $what: the counter shows $shown shot(s), wanted $want" >&2
        failures=$((failures + 1))
    fi
done <<'RUNS'
a double-click|click --repeat 2 --delay 80 1|one
three quick clicks|click --repeat 3 --delay 80 1|one
four quick clicks|click --repeat 4 --delay 80 1|two
two double-clicks 250 ms apart|click --repeat 2 --delay 80 1 sleep 0.25 click --repeat 2 --delay 80 1|two
RUNS
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"
[ "$failures" -eq 0 ] || fail "$failures run(s) of clicks shot wrongly"
echo "ok"
