#!/usr/bin/env bash
# The saver on a real (virtual) X display, beside its references, and the
# targets it is held to, each printed as PASS or FAIL:
#  - total CPU (own process + X server, % of one core) of `vantrel /s` at
#    1920x1080 at the scale it picks by default, held to our floor client
#    (bench/floor: the scene's changed pixels through MIT-SHM, nothing else)
#    at the same scale; of `vantrel --scale 1 /s` held to the floor client
#    unscaled; of `vantrel /s` at 3840x2160 held to the 1920x1080 figure;
#    stock XScreenSaver hacks at our frame interval on the root window, for
#    the record;
#  - each program runs on an X server of its own, started fresh for it in
#    every round and stopped after it, so that no program inherits another's
#    server state; PAIRS rounds of RUN_SECONDS each, every other round in
#    reverse order (A B ... B A), so that a drift of the machine falls on
#    both sides;
#  - every round is printed; a program's figure is the median of its rounds,
#    and a ratio to a reference the median of the ratios within each round
#    (the two ran a few minutes apart at most);
#  - a round whose X server share is far out of line with the program's
#    rounds (more than OUTLIER times their median, or less than that median
#    divided by OUTLIER) is measured again (at most twice) and reported, and
#    its figures are left out;
#  - peak memory (VmHWM) and wakeups (voluntary context switches a second, all
#    threads) against frames a second;
#  - the frame, 54 ms apart, against its honest floor (bench_frame_bench);
#  - start-up and a recording, for the record.
#
# Usage: bench/run_host_bench.sh [BUILD_DIR]   (default: build)
# Environment: RUN_SECONDS (60), PAIRS (30), QUICK=1 (10 s, 3 rounds),
# WARMUP_SECONDS (3), HACKS ("qix pacman rocks greynetic"), HACK_DELAY (54000
# us: 18.5 frames a second), FLOOR_FRAMES (185: the floor client's loop),
# OUTLIER (1.5), STARTS (5 timed start-ups each; 0 skips start-up and the
# recording), BENCH_STRICT=1 (exit status 1 when a target fails).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
vantrel=$build/vantrel
floor=$build/bench_floor_client
framebench=$build/bench_frame_bench
if [ "${QUICK:-0}" = 1 ]; then
    run_seconds=${RUN_SECONDS:-10}
    pairs=${PAIRS:-3}
else
    run_seconds=${RUN_SECONDS:-60}
    pairs=${PAIRS:-30}
fi
warmup=${WARMUP_SECONDS:-3}
hacks=${HACKS:-qix pacman rocks greynetic}
hack_delay=${HACK_DELAY:-54000}
floor_frames=${FLOOR_FRAMES:-185}
starts=${STARTS:-5}
outlier=${OUTLIER:-1.5}
hackdir=/usr/libexec/xscreensaver
frames_per_s=$(awk 'BEGIN {printf "%.2f", 1000 / 54}')  # the saver's timer

# Xvfb, the hacks (qix, pacman, rocks and greynetic are in the -extra package
# on Debian 12) and jq.  As root they are installed; otherwise deps.sh prints
# the apt-get line and stops.
VT_DEPS_EXTRA="xvfb xscreensaver-data xscreensaver-data-extra jq" "$root/tools/deps.sh"
for exe in "$vantrel" "$floor" "$framebench"; do
    [ -x "$exe" ] || { echo "$exe is not built (make build, or pass the build directory)" >&2; exit 1; }
done

. "$root/bench/proc_counts.sh"
work=$(mktemp -d)
x_pid=""
cleanup() {
    if [ -n "$x_pid" ]; then
        kill "$x_pid" 2>/dev/null || true
        wait "$x_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

calc4() { awk "BEGIN {printf \"%.4f\", $1}"; }
ms_since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.0f", 1000 * (b - a)}'; }
median() {
    sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
                                     else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# start_x SIZE: an Xvfb of that size on a display it picks itself (other runs
# use displays too); sets x_display and x_pid.  stop_x ends it.
start_x() {
    local fdfile="$work/display"
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fdfile" >"$work/xvfb.log" 2>&1 &
    x_pid=$!
    for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
    [ -s "$fdfile" ] || { echo "Xvfb $1 did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    x_display=":$(head -n 1 "$fdfile")"
}
stop_x() {
    kill "$x_pid" 2>/dev/null || true
    wait "$x_pid" 2>/dev/null || true
    x_pid=""
}
mkdir -p "$work/windir"   # a fresh Windows directory: no password, default settings

# The saver's screen on the 1920x1080 display, as it picks it by default: its
# window event gives the size, and so the scale.
start_x 1920x1080
DISPLAY=$x_display "$vantrel" --windir "$work/windir" --frames 1 --trace "$work/probe.jsonl" /s >/dev/null 2>&1
stop_x
read -r scene_cx scene_cy < <(jq -r 'select(.ev == "window") | "\(.cx) \(.cy)"' "$work/probe.jsonl" | head -n 1)
[ -n "${scene_cx:-}" ] || { echo "the saver's window size could not be read" >&2; exit 1; }
scale=$((1920 / scene_cx))
# The floor enlarges in the client: measured cheaper on Xvfb than RENDER's
# enlarging transform (see bench/floor).
scale_args=""
[ "$scale" -gt 1 ] && scale_args="--scale $scale --client-scale"
"$floor" --record "$work/floor.rec" --size "${scene_cx}x${scene_cy}" --frames "$floor_frames" >"$work/record.log"
floor_px=$(sed -n 's/^recorded [^:]*: //p' "$work/record.log")
if [ "$scale" -gt 1 ]; then
    "$floor" --record "$work/floor_1x.rec" --size 1920x1080 --frames "$floor_frames" >"$work/record_1x.log"
    floor_1x_px=$(sed -n 's/^recorded [^:]*: //p' "$work/record_1x.log")
fi

# The programs measured: name, the size of its X server, command.
names=(vantrel floor)
declare -A cmd size
cmd[vantrel]="$vantrel --windir $work/windir /s"; size[vantrel]=1920x1080
cmd[floor]="$floor --play $work/floor.rec $scale_args"; size[floor]=1920x1080
if [ "$scale" -gt 1 ]; then
    names+=(vantrel_1x floor_1x)
    cmd[vantrel_1x]="$vantrel --windir $work/windir --scale 1 /s"; size[vantrel_1x]=1920x1080
    cmd[floor_1x]="$floor --play $work/floor_1x.rec"; size[floor_1x]=1920x1080
fi
measured_hacks=()
for h in $hacks; do
    if [ -x "$hackdir/$h" ]; then
        names+=("$h")
        measured_hacks+=("$h")
        cmd[$h]="$hackdir/$h --root --delay $hack_delay"; size[$h]=1920x1080
    else
        echo "skipping $h: not in $hackdir" >&2
    fi
done
names+=(vantrel_2160)
cmd[vantrel_2160]="$vantrel --windir $work/windir /s"; size[vantrel_2160]=3840x2160

# Each round's figures of each program, keyed "name round": % of a core of
# its own and of its X server, wakeups a second, peak memory (kB).
declare -A own_r x_r wake_r hwm_r outliers
# measure NAME ROUND: a fresh X server, the program on it, left to settle,
# then its CPU, its X server's and its wakeups sampled over the same
# RUN_SECONDS; both are stopped after.
measure() {
    local name=$1 round=$2 pid
    start_x "${size[$name]}"
    # shellcheck disable=SC2086  # the command line is split on purpose
    DISPLAY=$x_display ${cmd[$name]} >"$work/$name.log" 2>&1 &
    pid=$!
    sleep "$warmup"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name ended early:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    local a0 x0 w0 t0 a1 x1 w1 t1 s
    a0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$x_pid"); w0=$(wakeups "$pid"); t0=$(now)
    sleep "$run_seconds"
    a1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$x_pid"); w1=$(wakeups "$pid"); t1=$(now)
    hwm_r["$name $round"]=$(status_field "$pid" VmHWM)
    s=$(calc4 "$t1 - $t0")
    own_r["$name $round"]=$(calc4 "100 * ($a1 - $a0) / $tick / $s")
    x_r["$name $round"]=$(calc4 "100 * ($x1 - $x0) / $tick / $s")
    wake_r["$name $round"]=$(calc4 "($w1 - $w0) / $s")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    stop_x
}
total_r() { calc4 "${own_r[$1 $2]} + ${x_r[$1 $2]}"; }
# The median over the rounds of a program's figure: own, x, total or wake.
med() {
    local r
    for r in $(seq "$pairs"); do
        case $2 in
            own) echo "${own_r[$1 $r]}" ;;
            x) echo "${x_r[$1 $r]}" ;;
            total) total_r "$1" "$r"; echo ;;
            wake) echo "${wake_r[$1 $r]}" ;;
        esac
    done | grep . | median
}
# The ratios of two programs' totals within each round: their median, and
# their range.
ratios() {
    local r
    for r in $(seq "$pairs"); do calc4 "$(total_r "$1" "$r") / $(total_r "$2" "$r")"; echo; done | grep .
}
paired() { ratios "$1" "$2" | median; }
paired_range() { ratios "$1" "$2" | sort -g | awk 'NR == 1 {a = $1} {b = $1} END {printf "%.2f-%.2f", a, b}'; }
peak() {
    local r
    for r in $(seq "$pairs"); do echo "${hwm_r[$1 $r]}"; done | sort -n | tail -n 1
}
print_round() {
    printf "%-6s %-14s %9.3f %9.3f %9.3f %10.2f %10s%s\n" "$2" "$1" "${own_r[$1 $2]}" "${x_r[$1 $2]}" \
        "$(total_r "$1" "$2")" "${wake_r[$1 $2]}" "${hwm_r[$1 $2]}" "${3:-}"
}

echo "a fresh Xvfb (1920x1080x24; 3840x2160x24 for vantrel_2160) for each program in each round;" \
    "$pairs rounds of ${run_seconds} s per program after ${warmup} s to settle, every other round reversed"
echo "the saver's default screen at 1920x1080: ${scene_cx}x${scene_cy}, scale $scale"
echo "floor client at ${scene_cx}x${scene_cy} (scale $scale), $floor_frames frames in its loop: $floor_px"
[ "$scale" -gt 1 ] && echo "floor client unscaled (floor_1x) at 1920x1080: $floor_1x_px"
echo
printf "%-6s %-14s %9s %9s %9s %10s %10s\n" round program "own %cpu" "X %cpu" total "wakeups/s" "VmHWM kB"
for p in $(seq "$pairs"); do
    order=("${names[@]}")
    if [ $((p % 2)) -eq 0 ]; then
        order=()
        for ((i = ${#names[@]} - 1; i >= 0; i--)); do order+=("${names[$i]}"); done
    fi
    for n in "${order[@]}"; do
        measure "$n" "$p"
        print_round "$n" "$p"
    done
done

# A round whose X server share is far out of line with the program's rounds
# (more than OUTLIER times the median of all of them as first measured, or
# less than that median divided by OUTLIER) is measured again, at most
# twice; the figures it replaces are reported here and left out.
if [ "$pairs" -ge 3 ]; then
    for n in "${names[@]}"; do
        ref=$(for r in $(seq "$pairs"); do echo "${x_r[$n $r]}"; done | median)
        for p in $(seq "$pairs"); do
            for _ in 1 2; do
                x=${x_r[$n $p]}
                awk -v x="$x" -v m="$ref" -v k="$outlier" 'BEGIN {exit !(m > 0 && (x > k * m || x * k < m))}' ||
                    break
                outliers[$n]+="round $p: X ${x}% against the rounds' median ${ref}%, total $(total_r "$n" "$p")%; "
                echo "round $p of $n: its X server at ${x}% of a core, the rounds' median ${ref}%: measured again"
                measure "$n" "$p"
                print_round "$n" "$p" "  (again)"
            done
        done
    done
fi

echo
echo "the median of the $pairs rounds:"
printf "%-14s %9s %9s %9s %10s %10s %10s\n" program "own %cpu" "X %cpu" total "wakeups/s" "per frame" "VmHWM kB"
for n in "${names[@]}"; do
    w=$(med "$n" wake)
    printf "%-14s %9.3f %9.3f %9.3f %10.2f %10.2f %10s\n" "$n" "$(med "$n" own)" "$(med "$n" x)" "$(med "$n" total)" \
        "$w" "$(calc "$w / $frames_per_s")" "$(peak "$n")"
done
echo "(per frame: against the saver's $frames_per_s frames a second; VmHWM: the highest of the rounds)"
for n in "${names[@]}"; do
    if [ -n "${outliers[$n]:-}" ]; then echo "left out, $n: ${outliers[$n]}"; fi
done

# The frame against its honest floor, with the defaults.
"$framebench" --benchmark_filter='^BM_(Frame|Floor)(Cold)?/(640/480|1920/1080)/0(/|$)' \
    --benchmark_format=json >"$work/frame.json" 2>"$work/frame.log" || { cat "$work/frame.log" >&2; exit 1; }
ratio() { jq -r --arg n "$1" '[.benchmarks[] | select(.name | startswith($n)) | .frame_over_floor][0] // "nan"' "$work/frame.json"; }
frame_us() { jq -r --arg n "$1" '[.benchmarks[] | select(.name | startswith($n)) | .real_time][0] // "nan"' "$work/frame.json"; }
echo
echo "the frame (defaults) against two copies of the bytes it writes:"
for size in 640/480 1920/1080; do
    printf "  %-9s back to back %7.1f us, %.2fx its floor; 54 ms apart %7.1f us, %.2fx its floor\n" "${size/\//x}" \
        "$(frame_us "BM_Frame/$size/0")" "$(ratio "BM_Floor/$size/0/0")" \
        "$(frame_us "BM_FrameCold/$size/0")" "$(ratio "BM_FloorCold/$size/0/1")"
done

# The targets.
fails=0
target() {  # target DESCRIPTION FIGURE CONDITION(awk, on x)
    local verdict=FAIL
    if awk -v x="$2" "BEGIN {exit !($3)}"; then verdict=PASS; else fails=$((fails + 1)); fi
    printf "%-4s %s: %s\n" "$verdict" "$1" "$2"
}
echo
echo "targets (a ratio is the median of the rounds' own ratios; their range and the reference follow it):"
target "1920x1080, default scale: vantrel $(calc "$(med vantrel total)")% at most 1.25x the floor client (scale $scale)" \
    "$(calc "$(paired vantrel floor)") [$(paired_range vantrel floor); floor $(calc "$(med floor total)")%]" 'x <= 1.25'
if [ "$scale" -gt 1 ]; then
    target "1920x1080, --scale 1: vantrel $(calc "$(med vantrel_1x total)")% at most 1.25x the floor client unscaled" \
        "$(calc "$(paired vantrel_1x floor_1x)") [$(paired_range vantrel_1x floor_1x); floor_1x $(calc "$(med floor_1x total)")%]" \
        'x <= 1.25'
fi
target "3840x2160, default scale: vantrel $(calc "$(med vantrel_2160 total)")% at most 2x the 1920x1080 figure" \
    "$(calc "$(paired vantrel_2160 vantrel)") [$(paired_range vantrel_2160 vantrel); vantrel $(calc "$(med vantrel total)")%]" \
    'x <= 2'
target "peak memory at 1920x1080, default scale, at most 32 MiB (kB)" "$(peak vantrel)" 'x <= 32768'
target "wakeups at most one a frame (per frame)" "$(calc "$(med vantrel wake) / $frames_per_s")" 'x <= 1'
for size in 640/480 1920/1080; do
    target "the frame 54 ms apart at ${size/\//x} at most 2x its floor" \
        "$(calc "$(ratio "BM_FloorCold/$size/0/1")") [$(calc "$(frame_us "BM_FrameCold/$size/0")") us]" 'x <= 2'
done
echo "$fails target(s) failed"
# What no program that draws this scene can go below: the floor client (only
# putting the changed pixels) plus the frame's own floor (two copies of the
# bytes the scene writes, 54 ms apart) at that many frames a second.
least() {  # least FLOOR_PROGRAM FRAME_SIZE
    local f; f=$(frame_us "BM_FloorCold/$2/0/1")
    awk -v t="$(med "$1" total)" -v f="$f" -v n="$frames_per_s" 'BEGIN {printf "%.3f%% (%.2fx the %s)", t + f * n / 10000, (t + f * n / 10000) / t, "'"$1"'"}'
}
echo "the least a program drawing this scene could cost, for the record: the floor client plus the frame's floor:"
echo "  default scale (frame at 640x480): $(least floor 640/480)"
[ "$scale" -gt 1 ] && echo "  --scale 1 (frame at 1920x1080): $(least floor_1x 1920/1080)"
echo "for the record, the stock hacks at 1920x1080, and vantrel (default scale) against each in the same rounds:"
for h in "${measured_hacks[@]}"; do
    echo "  $h: $(calc "$(med "$h" total)")%, vantrel $(calc "$(paired vantrel "$h")")x [$(paired_range vantrel "$h")]"
done

if [ "$starts" -gt 0 ]; then
    # Start-up, the median of STARTS runs each.
    for _ in $(seq "$starts"); do
        t=$(now)
        "$vantrel" --headless --windir "$work/windir" --frames 1 /s >/dev/null 2>&1
        ms_since "$t"
        echo
    done | median >"$work/headless_ms"
    start_x 1920x1080
    for _ in $(seq "$starts"); do
        t=$(now)
        DISPLAY=$x_display "$vantrel" --windir "$work/windir" --frames 1 /s >/dev/null 2>&1
        ms_since "$t"
        echo
    done | median >"$work/display_ms"
    stop_x
    echo
    echo "start-up, median of $starts:"
    echo "  vantrel --headless --frames 1 /s:                $(cat "$work/headless_ms") ms"
    echo "  on the display, start to first presented frame: $(cat "$work/display_ms") ms (--frames 1 /s, exit included)"

    t=$(now)
    "$vantrel" --headless --windir "$work/windir" --size 640x480 --frames 555 --record "$work/rec.gif" /s
    rec_ms=$(ms_since "$t")
    echo "recording, 555 frames (30 s) at 640x480: ${rec_ms} ms, $(stat -c %s "$work/rec.gif") bytes"
fi

[ "${BENCH_STRICT:-0}" = 1 ] && [ "$fails" -gt 0 ] && exit 1
exit 0
