#!/bin/sh
# Plays every scenario script through dulmar-sim and compares the output with
# the dump kept beside it (NAME.sim -> NAME.expected). A difference means the
# rules changed: look at it, and regenerate the .expected file only if the
# change is intended (run this script with UPDATE=1).
set -u
sim=$1
dir=$2
status=0
set -- "$dir"/*.sim
[ -e "$1" ] || { echo "FAIL: no scenario scripts in $dir"; exit 1; }
for script in "$@"; do
    expected=${script%.sim}.expected
    actual=$("$sim" <"$script" 2>&1; echo "exit $?")
    if [ "${UPDATE:-0}" = 1 ]; then
        printf '%s\n' "$actual" >"$expected"
        continue
    fi
    if ! printf '%s\n' "$actual" | diff -u "$expected" - >/dev/null; then
        echo "FAIL: $(basename "$script") differs from its kept dump:"
        printf '%s\n' "$actual" | diff -u "$expected" - | head -n 20
        status=1
    else
        echo "ok: $(basename "$script")"
    fi
done
exit $status
