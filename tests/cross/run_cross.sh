#!/bin/sh
# The same game on another processor: cross-builds the rules and dulmar-sim
# for TARGET (the CMake preset of that name) and runs the result under
# qemu-user, which must play every kept scenario byte for byte and agree
# with the independent model on 500 random games.
#
#   tests/cross/run_cross.sh arm64|i386 [WORKDIR]
#
# The build goes to WORKDIR/build (configured on the first run, rebuilt
# after a change); a game that differs is saved in WORKDIR. Exits 77, which
# CTest reports as skipped, when the cross compiler or qemu-user is missing.
set -eu
target=${1:?usage: run_cross.sh arm64|i386 [WORKDIR]}
work=${2:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/../.." && pwd)
cmake=${CMAKE:-cmake}
python=${PYTHON:-python3}
games=${DULMAR_CROSS_GAMES:-500}
case $target in
arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 machine=AArch64 ;;
i386) triple=i686-linux-gnu qemu=qemu-i386 machine="Intel 80386" ;;
*) echo "run_cross.sh: unknown target '$target'" >&2; exit 2 ;;
esac
sysroot=/usr/$triple

for tool in "$triple-g++" "$qemu" "$python"; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool not found (install g++-$triple and qemu-user)"
        exit 77
    fi
done

mkdir -p "$work"
build=$work/build
if [ ! -f "$build/CMakeCache.txt" ]; then
    "$cmake" -S "$root" --preset "$target" -B "$build" >"$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; exit 1; }
fi
"$cmake" --build "$build" --target dulmar-sim --parallel 2

# A driver of the target's own machine code, not this machine's.
readelf -h "$build/dulmar-sim" | grep -q "Machine: *$machine" ||
    { echo "FAIL: $build/dulmar-sim is not built for $machine"; readelf -h "$build/dulmar-sim"; exit 1; }
sim=$work/dulmar-sim
printf '#!/bin/sh\nexec %s -L %s %s "$@"\n' "$qemu" "$sysroot" "$build/dulmar-sim" >"$sim"
chmod +x "$sim"
echo "dump" | "$sim" >/dev/null || { echo "FAIL: $qemu cannot run $build/dulmar-sim"; exit 1; }

status=0
echo "== the kept scenarios, on $target"
"$root/tests/run_scenarios.sh" "$sim" "$root/tests/scenarios" || status=1
echo "== the model, $games random games, on $target"
"$python" "$root/tests/model/difftest.py" "$sim" --games "$games" --seed "cross-$target" \
    --save-dir "$work" || status=1
exit $status
