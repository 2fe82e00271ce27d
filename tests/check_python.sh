#!/bin/sh
# Every Python file of the tree read by pyflakes through flake8 (names
# undefined or unused, imports, f-strings; no layout rules):
#   tests/check_python.sh SOURCE_DIR
# Exits 77 (skipped) when flake8 is not installed.
set -eu
root=${1:?usage: check_python.sh SOURCE_DIR}
if ! command -v flake8 >/dev/null; then
    echo "flake8 is not installed: skipped"
    exit 77
fi
cd "$root"
files=$(git ls-files '*.py' 2>/dev/null || find src tools tests bench -name '*.py')
# shellcheck disable=SC2086
exec flake8 --select=F $files
