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

# Words from outside as the error line quotes them, whatever they hold:
# their first 40 bytes, then "...", control bytes and invalid UTF-8 as
# \xNN, one line always, nothing on stdout, status 2. The first word is the
# replay file; a second is the mistake shown. Qt's options that
# name something are checked before Qt reads them, as Qt would echo them raw.
long=$(head -c 100000 /dev/zero | tr '\0' y)
forty=$(head -c 40 /dev/zero | tr '\0' y)
quoted() {  # name, the whole stderr wanted, then the arguments
    local name=$1 want=$2
    shift 2
    run "$@"
    if [ "$rc" -ne 2 ] || [ -s "$tmp/out" ] || [ "$(cat "$tmp/err")" != "$want" ] ||
        [ "$(wc -l <"$tmp/err")" -ne 1 ]; then
        bad "$name" "status $rc, wanted 2 and the one line: $want; stdout: $(cat -A "$tmp/out"); stderr: $(head -c 300 "$tmp/err" | cat -A)"
    else
        echo "ok ($name): $(cat "$tmp/err")"
    fi
}
help="(try 'dulmar --help')"
quoted "escape and newline" "dulmar: Unexpected argument '\x1b[31mred\x0asecond' $help" game.dulmar $'\e[31mred\nsecond'
quoted "an option with an escape" "dulmar: Unknown option '\x1b[2J' $help" $'--\e[2J'
quoted "100 kB argument" "dulmar: Unexpected argument '$forty'... $help" game.dulmar "$long"
quoted "100 kB option" "dulmar: Unknown option '$forty'... $help" "--$long"
quoted "invalid UTF-8" "dulmar: Unexpected argument 'caf\xe9 \xc3(' $help" game.dulmar $'caf\xe9 \xc3('
quoted "a C1 control" "dulmar: Unexpected argument 'a\xc2\x9bb' $help" game.dulmar $'a\xc2\x9bb'
quoted "valid UTF-8 stays" "dulmar: Unexpected argument 'café ♠' $help" game.dulmar 'café ♠'
quoted "-platform with a newline" "dulmar: Bad value 'nope\x0aINJECTED' for option 'platform' $help" \
    -platform $'nope\nINJECTED'
quoted "-platform= with invalid UTF-8" "dulmar: Bad value 'xcb\xff' for option 'platform' $help" \
    $'-platform=xcb\xff'
quoted "-style with an escape" "dulmar: Bad value '\x1b[31mfusion' for option 'style' $help" \
    -platform offscreen -style $'\e[31mfusion'
quoted "-display with a newline" "dulmar: Bad value ':0\x0aX' for option 'display' $help" -display $':0\nX'
quoted "-plugin with a newline" "dulmar: Bad value 'a\x0ab' for option 'plugin' $help" -plugin $'a\nb'
quoted "a 100 kB -style" "dulmar: Bad value '$forty'... for option 'style' $help" -style "$long"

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
