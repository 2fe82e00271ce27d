#!/bin/sh
# Plays every scenario script through dulmar-sim, and every kept replay
# through dulmar-sim --replay, and compares the output with the dump kept
# beside it (NAME.sim or NAME.dulmar -> NAME.expected). A difference means
# the rules changed: look at it, and regenerate the .expected file only if
# the change is intended (run this script with UPDATE=1); then raise the
# rules version (rules_version_test.py says where).
set -u
sim=$1
dir=$2
status=0
set -- "$dir"/*.sim "$dir"/*.dulmar
[ -e "$1" ] || { echo "FAIL: no scenario scripts in $dir"; exit 1; }
for script in "$@"; do
    [ -e "$script" ] || continue
    case $script in
    *.sim)
        expected=${script%.sim}.expected
        actual=$("$sim" <"$script" 2>&1; echo "exit $?") ;;
    *)
        expected=${script%.dulmar}.expected
        actual=$("$sim" --replay "$script" 2>&1; echo "exit $?") ;;
    esac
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
