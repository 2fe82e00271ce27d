#!/bin/bash
# The window states test (window_states_test.cpp) as a native Wayland
# client of Weston's headless compositor, whose title bars Qt draws
# itself: a maximize request, which the compositor answers with a size
# the fixed window cannot take, must not end the program (a protocol
# error would, with status 1).
set -eu -o pipefail
bin=${1:?usage: wayland_states_test.sh PATH_TO_shell_window_states_test}

. "$(dirname "$0")/../support/xvfb-lib.sh"  # tmp, fail, need_tools
need_tools weston

weston_pid=
trap 'if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; fi; _xvfb_cleanup' EXIT
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=dulmar-states
weston --backend=headless-backend.so --use-pixman --socket="$socket" --width=1024 --height=768 \
    --idle-time=0 >"$tmp/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not start: $(cat "$tmp/weston.log")"

status=0
env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" "$bin" 2>&1 | tee "$tmp/test.log" || status=$?
grep -q 'Using QtTest' "$tmp/test.log" || fail "the test did not start"
grep -qi 'protocol error\|does not match' "$tmp/test.log" && fail "the compositor ended the program"
exit "$status"
