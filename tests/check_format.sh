#!/bin/sh
# Every C++ file of the tree laid out as .clang-format says:
#   tests/check_format.sh SOURCE_DIR
# Exits 77 (skipped) when clang-format is not installed.
set -eu
root=${1:?usage: check_format.sh SOURCE_DIR}
tool=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$tool" ]; then
    echo "clang-format is not installed: skipped"
    exit 77
fi
cd "$root"
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tools tests bench packaging -name '*.cpp' -o -name '*.h')
status=0
for f in $files; do
    if ! "$tool" --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f (run: clang-format -i $f)"
        status=1
    fi
done
exit $status
