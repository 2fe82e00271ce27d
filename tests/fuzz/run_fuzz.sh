#!/bin/sh
# Builds one libFuzzer target in the clang "fuzz" configuration (ASan +
# UBSan, see CMakePresets.json) and runs it for a bounded time, starting from
# a seed corpus made from the kept scenarios:
#
#   tests/fuzz/run_fuzz.sh TARGET [SECONDS] [WORKDIR]
#
# TARGET is rules_fuzz (event streams against the rules), script_fuzz (raw
# bytes as a dulmar-sim script) or replay_fuzz (raw bytes as a replay file
# and as a replay link). The corpus grows in WORKDIR/corpus and is
# kept for the next run; a crashing input is written to WORKDIR. The build
# goes to $DULMAR_FUZZ_BUILD, by default the preset's own build-fuzz.
# Ten minutes of each:
#
#   tests/fuzz/run_fuzz.sh rules_fuzz 600 /tmp/dulmar-fuzz-rules
#   tests/fuzz/run_fuzz.sh script_fuzz 600 /tmp/dulmar-fuzz-script
#   tests/fuzz/run_fuzz.sh replay_fuzz 600 /tmp/dulmar-fuzz-replay
#
# Exits 77, which CTest reports as skipped, when clang or its fuzzer runtime
# is missing.
set -eu
target=${1:?usage: run_fuzz.sh rules_fuzz|script_fuzz|replay_fuzz [SECONDS] [WORKDIR]}
seconds=${2:-30}
work=${3:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${DULMAR_FUZZ_BUILD:-$root/build-fuzz}
cmake=${CMAKE:-cmake}
case $target in
rules_fuzz | script_fuzz | replay_fuzz) ;;
*) echo "run_fuzz.sh: unknown target '$target'" >&2; exit 2 ;;
esac

if ! command -v clang++ >/dev/null; then
    echo "skipped: clang++ not found (install clang and libclang-rt-14-dev)"
    exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
    >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >"$probe/log" 2>&1; then
    echo "skipped: clang++ cannot build a fuzzer (install libclang-rt-14-dev):"
    cat "$probe/log"
    exit 77
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    "$cmake" -S "$root" --preset fuzz -B "$build" >"$probe/log" 2>&1 ||
        { cat "$probe/log"; exit 1; }
fi
"$cmake" --build "$build" --target "$target" --parallel 2

mkdir -p "$work/corpus" "$work/seeds"
work=$(cd "$work" && pwd)
if [ "$target" = replay_fuzz ]; then
    cp "$root"/tests/scenarios/*.dulmar "$work/seeds"
elif command -v python3 >/dev/null; then
    python3 "$root/tests/fuzz/scenario_seeds.py" "$target" "$work/seeds" \
        "$root"/tests/scenarios/*.sim
else
    cp "$root"/tests/scenarios/*.sim "$work/seeds"
fi
set -- -max_total_time="$seconds" -max_len=4096 -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$work/"
if [ "$target" = script_fuzz ]; then
    set -- "$@" -dict="$root/tests/fuzz/script.dict"
elif [ "$target" = replay_fuzz ]; then
    set -- "$@" -dict="$root/tests/fuzz/replay.dict"
fi
rm -rf "$probe"
trap - EXIT
# The target runs in a folder of its own, which must stay empty: a script
# input's save and replay are refused, so no input writes a file.
rm -rf "$work/run"
mkdir "$work/run"
cd "$work/run"
if [ "$target" = script_fuzz ]; then
    printf 'mouse 160 440\ndblclick\nsave saved.dulmar\nsave %s/saved.dulmar\n' "$work/run" >"$work/saves"
    "$build/tests/fuzz/$target" "$work/saves" >"$work/saves.log" 2>&1 || { cat "$work/saves.log"; exit 1; }
fi
if [ -n "$(ls -A "$work/run")" ]; then
    echo "FAIL: an input that saves wrote files:" $(ls -A "$work/run")
    exit 1
fi
# The first directory is where new inputs go; the seeds stay as they are.
status=0
"$build/tests/fuzz/$target" "$@" "$work/corpus" "$work/seeds" || status=$?
if [ -n "$(ls -A "$work/run")" ]; then
    echo "FAIL: the fuzzed inputs wrote files:" $(ls -A "$work/run")
    exit 1
fi
exit $status
