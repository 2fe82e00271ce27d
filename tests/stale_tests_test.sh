#!/bin/sh
# A build configured with its tests, then again without them (play.sh
# after test.sh), lists no test: CTest reads no list left from before.
#
#   tests/stale_tests_test.sh SOURCE_DIR
set -eu
src=${1:?usage: stale_tests_test.sh SOURCE_DIR}
cmake=${CMAKE:-cmake}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
common="-S $src -B $tmp -G Ninja -DDULMAR_SHELL=OFF -DDULMAR_BENCH=OFF"
# shellcheck disable=SC2086 # the options are words
"$cmake" $common -DDULMAR_TESTS=ON >"$tmp.log" 2>&1 || { cat "$tmp.log"; exit 1; }
before=$(cd "$tmp" && ctest -N | tail -n 1)
# shellcheck disable=SC2086
"$cmake" $common -DDULMAR_TESTS=OFF >"$tmp.log" 2>&1 || { cat "$tmp.log"; exit 1; }
after=$(cd "$tmp" && ctest -N | tail -n 1)
rm -f "$tmp.log"
echo "with the tests: $before; without: $after"
[ "$before" != "Total Tests: 0" ] || { echo "FAIL: the build with its tests lists none"; exit 1; }
[ "$after" = "Total Tests: 0" ] || { echo "FAIL: the build without its tests still lists them ($after)"; exit 1; }
echo "ok"
