#!/bin/bash
# The program's own options answer without a display: --help and --version
# print to stdout and exit 0, a word it does not know is one line on stderr
# and status 2. Qt's own options are not taken for mistakes.
set -eu -o pipefail
bin=${1:?usage: command_line_test.sh PATH_TO_DULMAR VERSION}
version=${2:?usage: command_line_test.sh PATH_TO_DULMAR VERSION}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
bad() { echo "FAIL ($1): $2" >&2; status=1; }

# No display anywhere, and a platform that would fail: an answer that
# needed one could not come.
run() {
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$bin" "$@" >"$tmp/out" 2>"$tmp/err" || rc=$?
}

# Asked for help or the version: the answer on stdout, nothing on stderr.
while read -r name args; do
    # shellcheck disable=SC2086
    run $args
    if [ "$rc" -ne 0 ] || [ -s "$tmp/err" ]; then
        bad "$name" "status $rc, stderr: $(cat "$tmp/err")"
    elif [[ $name == help* ]] && ! { grep -q -- '--help' "$tmp/out" && grep -q -- '--version' "$tmp/out" &&
        grep -q '^Usage: .*\[FILE\]$' "$tmp/out" && grep -q -- '-platform' "$tmp/out" &&
        grep -q 'Ctrl+O' "$tmp/out" && grep -q 'arrows' "$tmp/out"; }; then
        bad "$name" "the help does not list the options: $(cat "$tmp/out")"
    elif [[ $name == version* ]] && [ "$(cat "$tmp/out")" != "dulmar $version" ]; then
        bad "$name" "printed '$(cat "$tmp/out")', wanted 'dulmar $version'"
    else
        echo "ok ($name): $(head -n1 "$tmp/out")"
    fi
done <<'ROWS'
help --help
help-short -h
help-before-qt-options -platform xcb -display :1 --help
version --version
version-short -v
version-after-qt-option -style fusion --version
ROWS

# A word the program does not know: one line naming it, status 2, nothing
# on stdout.
while read -r name word args; do
    # shellcheck disable=SC2086
    run $args
    if [ "$rc" -ne 2 ]; then
        bad "$name" "status $rc, wanted 2; stderr: $(cat "$tmp/err")"
    elif [ -s "$tmp/out" ] || [ "$(grep -c . "$tmp/err")" -ne 1 ] || ! grep -q "^dulmar: .*'$word'" "$tmp/err"; then
        bad "$name" "wanted one 'dulmar: ... '$word'' line on stderr; stdout: $(cat "$tmp/out"); stderr: $(cat "$tmp/err")"
    else
        echo "ok ($name): $(cat "$tmp/err")"
    fi
done <<'ROWS'
unknown-long bogus --bogus
unknown-short x -x
unknown-after-help bogus --help --bogus
stray-word-after-file bar foo.dulmar bar
option-without-value -platform -platform
ROWS

# Qt's own options, with and without a second dash and with '=': the game
# starts (still running when stopped after 3 seconds).
while read -r name args; do
    rc=0
    # shellcheck disable=SC2086
    env -u DISPLAY timeout 3 "$bin" $args >/dev/null 2>"$tmp/err" || rc=$?
    if [ "$rc" -ne 124 ]; then
        bad "$name" "did not run (status $rc): $(cat "$tmp/err")"
    else
        echo "ok ($name): runs"
    fi
done <<'ROWS'
platform -platform offscreen
platform-two-dashes --platform offscreen
style-and-reverse -platform offscreen -style fusion -reverse
style-equals -platform offscreen -style=fusion
geometry-and-title -platform offscreen -qwindowgeometry 483x503+0+0 -qwindowtitle x
replay-file-that-is-missing -platform offscreen no-such-replay.dulmar
ROWS
exit $status
