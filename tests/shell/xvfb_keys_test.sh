#!/bin/bash
# Keys pressed by xdotool on the real window in its own X server: an arrow
# shows the aim mark below the white ball, the pointer over the table takes
# it away, Space shoots once even when held past the server's auto-repeat,
# the Return that answers the game-end box does not also shoot, one held
# from the shot does not answer the box, and F1 works once a box is gone.
set -eu -o pipefail
bin=${1:?usage: xvfb_keys_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"
need_tools Xvfb xdotool /usr/bin/import /usr/bin/convert

xvfb_start 640x560x24
xdotool mousemove 0 0  # off the window, which is centred
dulmar_start "$bin"    # sets win, X Y WIDTH HEIGHT
sleep 0.5
menu=18  # the look's fixed menu bar height (look::kMenuBarHeight)

# The shots box inside its border, as a checksum.
counter() {
    /usr/bin/import -window root -depth 8 "$tmp/root.png" || fail "screenshot failed"
    /usr/bin/convert "$tmp/root.png" -crop "93x23+$((X + 362))+$((Y + menu + 202))" +repage -depth 8 rgb:- |
        md5sum | cut -d" " -f1
}
# counter_is SUM: waits up to two seconds for the shots box to show it.
counter_is() {
    for _ in $(seq 10); do
        [ "$(counter)" = "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
# table_pixel X Y: the colour of table picture pixel (X, Y) on the screen,
# as "r,g,b".
table_pixel() {
    /usr/bin/import -window root -depth 8 "$tmp/root.png" || fail "screenshot failed"
    /usr/bin/convert "$tmp/root.png" -crop "1x1+$((X + 10 + $1))+$((Y + menu + 10 + $2))" -depth 8 rgb:- |
        od -An -tu1 | awk '{ print $1 "," $2 "," $3 }'
}
keys() {
    xdotool windowfocus --sync "$win"
    xdotool key --delay 20 "$@"
    sleep 0.3
}
times() {  # times N KEY: the key N times, as words
    local i
    for ((i = 0; i < $1; i++)); do printf '%s ' "$2"; done
}

none=$(counter)
# The first arrow puts the aim 30 pixels below the white ball's centre
# (160.5, 398.5): the mark's white ring passes 4 pixels right of it.
[ "$(table_pixel 164 398)" = "0,128,0" ] || fail "no cloth where the mark will be"
keys Down
white=$(table_pixel 164 398)
black=$(table_pixel 165 398)
echo "mark after Down: ring $white, outer ring $black"
[ "$white" = "255,255,255" ] && [ "$black" = "0,0,0" ] || fail "no aim mark after an arrow key"

# The pointer over the table takes the mark away.
xdotool mousemove $((X + 10 + 40)) $((Y + menu + 10 + 40))
sleep 0.3
[ "$(table_pixel 164 398)" = "0,128,0" ] || fail "the aim mark stays when the pointer moves over the table"
xdotool mousemove 0 0

# Space held for a second: one shot, however often the server repeats it.
keys F2 Down
xdotool keydown space
sleep 1.2
xdotool keyup space
sleep 0.3
one=$(counter)
[ "$one" != "$none" ] || fail "Space did not shoot"
keys space
[ "$(counter)" != "$one" ] || fail "a second press of Space did not shoot"

# The white ball into the left middle pocket: aim at (0, 158.5) by keys,
# Return shoots; the Return that answers the box starts a new game and no
# shot.
# shellcheck disable=SC2046 # the keys are words
keys F2 $(times 25 shift+Up) $(times 17 shift+Left) shift+Left Return
counter_is "$one" || fail "Return did not shoot"
box=$(wait_window Dulmar)
xdotool windowfocus --sync "$box"
# Held past the server's auto-repeat delay, as a player may.
xdotool keydown Return
sleep 1.2
xdotool keyup Return
wait_gone "$box"
sleep 0.5
[ "$(counter)" = "$none" ] || fail "the Return that answered the game-end box also shot"

# A Return held from the shot through the box's opening: its repeats answer
# nothing; a fresh press does.
# shellcheck disable=SC2046 # the keys are words
keys $(times 25 shift+Up) $(times 17 shift+Left) shift+Left
xdotool keydown Return
box=$(wait_window Dulmar)
sleep 0.6
xdotool keyup Return
sleep 0.3
xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -qx "$box" ||
    fail "the repeats of a Return held from the shot answered the game-end box"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_gone "$box"

# No window manager gives the focus back once the box is gone: the window
# takes it itself, so that its shortcuts work at once (F1 without a click
# or a focus set from outside).
sleep 0.3
xdotool key F1
instructions=$(wait_window "Playing Instructions")
xdotool windowfocus --sync "$instructions"
xdotool key Return
wait_gone "$instructions"
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"
echo "ok"
