#!/bin/bash
# The window program against the toolkit's floor, side by side in one Xvfb:
#
#   bench/measure_window.sh BUILD_DIR [REPEATS]
#
# Builds nothing. Runs, alternately and one at a time so that the X
# server's share can be told apart, the game (BUILD_DIR/src/shell/dulmar),
# the rolling harness (bench_dulmar_roll) and the two floor programs
# (floor_window, floor_circles), REPEATS times each (default 5; start-up 3x
# as often), and prints a table of medians and of the game's ratios to the
# floors. CPU is read from /proc/PID/task/*/schedstat (run time in ns) over
# a fixed window, for the program and for the X server; peak memory is
# VmHWM; start-to-shown is from the program's start to the mapping of its
# window.
set -u -o pipefail
build=${1:?usage: measure_window.sh BUILD_DIR [REPEATS]}
reps=${2:-5}
build=$(cd "$build" && pwd)
dulmar=$build/src/shell/dulmar
roll=$build/bench/bench_dulmar_roll
fwin=$build/bench/floor_window
fcirc=$build/bench/floor_circles
waitm=$build/bench/bench_wait_mapped
for f in "$dulmar" "$roll" "$fwin" "$fcirc" "$waitm"; do
    [ -x "$f" ] || { echo "missing $f: build $build first" >&2; exit 1; }
done
for tool in Xvfb xdotool; do command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done

tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
# The same look for every program: no theme or desktop settings leak in.
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_QPA_PLATFORMTHEME

IDLE_S=10     # idle window
ROLL_RUN=7000 # rolling programs run 7 s; CPU and ticks from 1.5 s to 6.5 s

cpu_ns() {  # total run time of all threads of PID, in ns
    local sum=0 a
    for f in /proc/"$1"/task/*/schedstat; do
        read -r a _ <"$f" 2>/dev/null && sum=$((sum + a))
    done
    echo "$sum"
}
now_ns() { date +%s%N; }
record() { echo "$1 $2" >>"$tmp/figures"; }  # key value

wait_visible() {  # PID: waits until it has a visible window
    for _ in $(seq 200); do
        xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# CPU of PID and of the X server over SECONDS, as % of one core.
cpu_window() {  # PID SECONDS NAME
    local a0 x0 t0 a1 x1 t1
    a0=$(cpu_ns "$1"); x0=$(cpu_ns "$xvfb_pid"); t0=$(now_ns)
    sleep "$2"
    a1=$(cpu_ns "$1"); x1=$(cpu_ns "$xvfb_pid"); t1=$(now_ns)
    record "$3.cpu" "$(awk -v d=$((a1 - a0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * d / t }')"
    record "$3.xcpu" "$(awk -v d=$((x1 - x0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * d / t }')"
}

idle() {  # NAME PROGRAM
    "$2" >/dev/null 2>&1 &
    local pid=$!
    wait_visible $pid || { echo "$1: no window" >&2; kill $pid; return; }
    sleep 2  # past the first paints and the first clock ticks
    cpu_window $pid "$IDLE_S" "idle.$1"
    kill $pid; wait $pid 2>/dev/null
}

roll() {  # NAME PROGRAM ARGS...
    local name=$1; shift
    "$@" --run "$ROLL_RUN" >"$tmp/ticks" 2>/dev/null &
    local pid=$!
    wait_visible $pid || { echo "$name: no window" >&2; kill $pid; return; }
    sleep 1.3
    cpu_window $pid 5 "roll.$name"
    wait $pid
    record "roll.$name.ticks_min" "$(awk '$1 == "ticks_min" { print $2 }' "$tmp/ticks")"
    record "roll.$name.max_gap_ms" "$(awk '$1 == "max_gap_ms" { print $2 }' "$tmp/ticks")"
    record "roll.$name.paints_per_s" "$(awk '$1 == "paints" { print $2 / 5 }' "$tmp/ticks")"
}

start() {  # NAME PROGRAM: start-to-shown and peak memory
    local out ms pid
    out=$("$waitm" "$2" 2>/dev/null) || { echo "$1: no window" >&2; return; }
    read -r ms pid <<<"$out"
    sleep 2  # painted, clock ticked: the figures a user sees
    record "start.$1.ms" "$ms"
    record "mem.$1.hwm_kib" "$(awk '$1 == "VmHWM:" { print $2 }' /proc/"$pid"/status)"
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}

: >"$tmp/figures"
# A first start of each warms the page cache for both alike.
start warm "$fwin"; start warm "$dulmar"
for r in $(seq "$reps"); do
    echo "round $r of $reps" >&2
    for _ in 1 2 3; do start floor "$fwin"; start dulmar "$dulmar"; done
    idle floor "$fwin"; idle dulmar "$dulmar"
    roll floor "$fcirc"; roll dulmar "$roll" --start together
    roll floor_stagger "$fcirc" --stagger; roll dulmar_stagger "$roll" --start stagger
done

median() { grep "^$1 " "$tmp/figures" | awk '{ print $2 }' | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
worst() { grep "^$1 " "$tmp/figures" | awk '{ print $2 }' | sort -g | head -n1; }
most() { grep "^$1 " "$tmp/figures" | awk '{ print $2 }' | sort -g | tail -n1; }
# The median of the ratios of the i-th figures of two keys: each pair was
# measured minutes apart at most, so the machine's drift cancels out.
pratio() {
    paste <(grep "^$1 " "$tmp/figures" | awk '{ print $2 }') <(grep "^$2 " "$tmp/figures" | awk '{ print $2 }') |
        awk '$2 > 0 { print $1 / $2 }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) printf "%.2f\n", v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r + 0 <= g + 0) ? "met" : "MISSED" }'; }

row() {  # figure, dulmar key, floor key, goal (ratio bound, or "-")
    local r v="-"
    r=$(pratio "$2" "$3")
    [ "$4" != "-" ] && v=$(verdict "$r" "$4")
    printf '| %-44s | %10s | %10s | %6s | %6s | %-6s |\n' "$1" "$(median "$2")" "$(median "$3")" "$r" "$4" "$v"
}

echo
echo "Xvfb $DISPLAY; $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'); medians of $reps rounds (start-up: $((3 * reps)))"
echo
echo "Values are medians; the ratio is the median of the ratios of figures measured one after"
echo "the other in the same round. Rolling: the game's balls tick on its one clock, all at the"
echo "same instants, as in play; the floor's ten timers start together. 'Timers 2 ms apart': both"
echo "start their balls 2 ms apart."
echo
printf '| %-44s | %10s | %10s | %6s | %6s | %-6s |\n' figure dulmar floor ratio goal ""
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..46})" ------------ ------------ -------- -------- --------
row "CPU rolling, % of a core" roll.dulmar.cpu roll.floor.cpu 0.8
row "X server CPU rolling, %" roll.dulmar.xcpu roll.floor.xcpu 1.0
row "paints per second rolling" roll.dulmar.paints_per_s roll.floor.paints_per_s -
row "CPU rolling, timers 2 ms apart, %" roll.dulmar_stagger.cpu roll.floor_stagger.cpu 1.0
row "X server CPU rolling, timers 2 ms apart, %" roll.dulmar_stagger.xcpu roll.floor_stagger.xcpu -
row "paints per second, timers 2 ms apart" roll.dulmar_stagger.paints_per_s roll.floor_stagger.paints_per_s -
row "CPU idle, % of a core" idle.dulmar.cpu idle.floor.cpu 1.1
row "X server CPU idle, %" idle.dulmar.xcpu idle.floor.xcpu -
row "start to shown, ms" start.dulmar.ms start.floor.ms 1.2
row "peak memory VmHWM, KiB" mem.dulmar.hwm_kib mem.floor.hwm_kib 1.15
echo
gap_d=$(most roll.dulmar.max_gap_ms); gap_f=$(most roll.floor.max_gap_ms)
gap_ds=$(most roll.dulmar_stagger.max_gap_ms)
echo "ticks in 5 s, fewest of any ball, worst round: dulmar $(worst roll.dulmar.ticks_min) (stagger $(worst roll.dulmar_stagger.ticks_min)), floor $(worst roll.floor.ticks_min) (goal >= 249)"
echo "longest gap between two ticks of a ball, worst round: dulmar $gap_d ms (stagger $gap_ds ms), floor $gap_f ms; ratio $(ratio "$gap_d" "$gap_f") (goal <= 1.3: $(verdict "$(ratio "$gap_d" "$gap_f")" 1.3))"
if [ -n "${KEEP_FIGURES:-}" ]; then cp "$tmp/figures" "$KEEP_FIGURES"; fi
