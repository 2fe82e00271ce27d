#!/bin/sh
# Builds the rules' libFuzzer target with clang (ASan + UBSan) and runs it
# for a bounded time: tests/fuzz/run_fuzz.sh [SECONDS] [WORKDIR].
# Longer runs: tests/fuzz/run_fuzz.sh 3600 /tmp/dulmar-fuzz
set -eu
seconds=${1:-30}
work=${2:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/../.." && pwd)
cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
    echo "clang++ not found: install clang and libclang-rt-14-dev" >&2
    exit 1
fi
mkdir -p "$work/corpus"
"$cxx" -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$root/src" -I"$root/tools/dulmar-sim" \
    "$root"/src/game/*.cpp "$root"/src/motion/*.cpp \
    "$root/tests/fuzz/rules_fuzz.cpp" -o "$work/rules_fuzz"
cd "$work"
exec ./rules_fuzz -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 corpus
