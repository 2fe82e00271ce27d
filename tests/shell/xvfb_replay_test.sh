#!/bin/bash
# dulmar FILE in its own X server: the replay plays at real speed on the
# window's own timer, with the replay label shown; its game-end box comes
# up by itself and goes when the recording answered it, and then the label
# goes too. A file that cannot be played, a FIFO among them, is one message
# box over the game.
set -eu -o pipefail
bin=${1:?usage: xvfb_replay_test.sh PATH_TO_DULMAR}

. "$(dirname "$0")/../support/xvfb-lib.sh"
need_tools Xvfb xdotool /usr/bin/import /usr/bin/convert

xvfb_start 640x560x24
menu=18  # the look's fixed menu bar height (look::kMenuBarHeight)

# client_pixel X Y: the colour of client-area pixel (X, Y), as "r,g,b".
client_pixel() {
    /usr/bin/import -window root -depth 8 "$tmp/root.png" || fail "screenshot failed"
    /usr/bin/convert "$tmp/root.png" -crop "1x1+$((X + $1))+$((Y + menu + $2))" -depth 8 rgb:- |
        od -An -tu1 | awk '{ print $1 "," $2 "," $3 }'
}
# The replay label's frame, in its text colour (look::kReplayPanel).
label() { client_pixel 344 440; }

# The white ball into the left middle pocket; the box is answered 1.5 s
# after it came up (it comes up after about 1.9 s).
cat >"$tmp/lost.dulmar" <<'REPLAY'
dulmar-replay 1
rules 1
aim 300 0 150
shot 300
box 3400
end 3400
REPLAY
dulmar_start "$bin" "$tmp/lost.dulmar"
# Looked for until the window has painted it: the window is mapped before
# its first paint, by long enough under a sanitizer to be seen black. The
# label stays until the box is answered, 3.4 s into the replay.
for _ in $(seq 10); do
    shown=$(label)
    [ "$shown" = "255,255,128" ] && break
    sleep 0.1
done
echo "replay label frame: $shown"
[ "$shown" = "255,255,128" ] || fail "no replay label while the replay plays"
box=$(wait_window Dulmar)
echo "the replay's box came up by itself"
wait_gone "$box"
sleep 0.3
[ "$(label)" = "0,0,0" ] || fail "the replay label stays after the replay ended"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

printf 'dulmar-replay 1\nrules 99\nend 0\n' >"$tmp/other.dulmar"
dulmar_start "$bin" "$tmp/other.dulmar"
box=$(wait_window Dulmar)
[ "$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Dulmar$' | wc -l)" -eq 1 ] ||
    fail "not one message box"
xdotool windowfocus --sync "$box" key Return
wait_gone "$box"
[ "$(label)" = "0,0,0" ] || fail "a refused file shows the replay label"
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

# A FIFO, which no one writes: opening it as a file would wait for a
# writer before the first paint. The game is drawn, with one box over it.
mkfifo "$tmp/pipe.dulmar"
dulmar_start "$bin" "$tmp/pipe.dulmar"
box=$(wait_window Dulmar)
echo "a FIFO is one message box"
# The box may show before the window's first paint (under the sanitizers
# it did): a few seconds for it.
for _ in $(seq 50); do
    rail=$(client_pixel 120 22)
    [ "$rail" = "128,0,0" ] && break
    sleep 0.1
done
[ "$rail" = "128,0,0" ] || fail "the table is not drawn under the FIFO's box (rail pixel $rail)"
xdotool windowfocus --sync "$box" key Return
wait_gone "$box"
kill -0 "$app_pid" 2>/dev/null || fail "dulmar died: $(cat "$tmp/dulmar.log")"
echo "ok"
