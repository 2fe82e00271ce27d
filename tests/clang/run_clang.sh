#!/bin/sh
# The rules built by another compiler: clang++ builds the rules, the driver
# and their tests, which must pass as the GCC build's do and play every kept
# scenario byte for byte. Where C++ leaves a choice to the compiler (the
# order in which a call's arguments are worked out, say), a test that
# leaned on GCC's choice fails here.
#
#   tests/clang/run_clang.sh [WORKDIR]
#
# The build goes to WORKDIR/build (configured on the first run, rebuilt
# after a change). Exits 77, which CTest reports as skipped, without clang++.
set -eu
work=${1:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/../.." && pwd)
cmake=${CMAKE:-cmake}

if ! command -v clang++ >/dev/null; then
    echo "skipped: clang++ not found (install clang)"
    exit 77
fi
mkdir -p "$work"
build=$work/build
if [ ! -f "$build/CMakeCache.txt" ]; then
    "$cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DDULMAR_SHELL=OFF -DDULMAR_BENCH=OFF -DDULMAR_FUZZ=OFF \
        -DDULMAR_WEB_TESTS=OFF -DDULMAR_CROSS_TESTS=OFF >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; exit 1; }
fi
"$cmake" --build "$build" --target rules_tests sim_protocol_tests dulmar-sim --parallel 2

status=0
echo "== the rules' tests, built by clang++"
"$build/tests/rules_tests" --gtest_brief=1 || status=1
"$build/tests/sim_protocol_tests" --gtest_brief=1 || status=1
echo "== the kept scenarios, played by clang++'s driver"
"$root/tests/run_scenarios.sh" "$build/dulmar-sim" "$root/tests/scenarios" || status=1
exit $status
