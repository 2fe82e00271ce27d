#!/bin/bash
# A game recorded in the window by real Qt events (pointer and key aims,
# shots while balls roll, a game-end box answered) plays to the same final
# state in dulmar-sim and in the window again: every dump field but the
# time, which is each clock's own.
set -eu -o pipefail
probe=${1:?usage: replay_driver_test.sh PATH_TO_DULMAR_REPLAY_PROBE PATH_TO_DULMAR_SIM}
sim=${2:?usage: replay_driver_test.sh PATH_TO_DULMAR_REPLAY_PROBE PATH_TO_DULMAR_SIM}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

untimed() { sed -E 's/"time": *[0-9]+, *//'; }

"$probe" record "$tmp/game.dulmar" >"$tmp/recorded" || fail "the recording failed"
echo "recorded: $(grep -c '^shot' "$tmp/game.dulmar") shots, $(grep -c '^aim' "$tmp/game.dulmar") aims"
grep -q '^box ' "$tmp/game.dulmar" || fail "the recording has no game-end box: $(cat "$tmp/game.dulmar")"
[ "$(grep -c '^shot' "$tmp/game.dulmar")" -ge 4 ] || fail "fewer shots than the probe plays"

"$sim" --replay "$tmp/game.dulmar" >"$tmp/sim" || fail "dulmar-sim --replay failed"
"$probe" play "$tmp/game.dulmar" >"$tmp/played" || fail "the window did not play it"
[ "$(wc -l <"$tmp/recorded")" -eq 1 ] && [ "$(wc -l <"$tmp/played")" -eq 1 ] || fail "not one dump line"
recorded=$(untimed <"$tmp/recorded")
[ "$(tail -n1 "$tmp/sim" | untimed)" = "$recorded" ] ||
    fail "dulmar-sim ends elsewhere:
window:     $recorded
dulmar-sim: $(tail -n1 "$tmp/sim")"
[ "$(untimed <"$tmp/played")" = "$recorded" ] ||
    fail "played back in the window, the game ends elsewhere:
recorded: $recorded
played:   $(cat "$tmp/played")"

# A file the window refuses: status 2 and its message.
printf 'dulmar-replay 1\nrules 2\nend 0\n' >"$tmp/other.dulmar"
rc=0
"$probe" play "$tmp/other.dulmar" >"$tmp/out" 2>"$tmp/err" || rc=$?
[ "$rc" -eq 2 ] && grep -q 'rules version 2' "$tmp/err" && [ ! -s "$tmp/out" ] ||
    fail "a refused file: status $rc, stderr $(cat "$tmp/err")"
echo "ok"
