#!/usr/bin/env bash
# The saver on a real (virtual) X display, side by side with its references,
# and the targets it is held to, each printed as PASS or FAIL:
#  - total CPU (own process + X server, % of one core) of `vantrel /s` at
#    1920x1080, of stock XScreenSaver hacks at our frame interval on the root
#    window, of our floor client (bench/floor: the scene's changed pixels
#    through MIT-SHM, nothing else, at the scale the saver picks by default
#    for that display) on the same display, and of `vantrel /s` at 3840x2160
#    (default scale) on a second one; where the default scale is not 1, also
#    of `vantrel --scale 1 /s` and the floor client unscaled, for the record
#    (what the scale itself costs); PAIRS rounds of RUN_SECONDS
#    each, every other round in reverse order (A B ... B A), so that a drift
#    of the machine falls on both sides;
#  - peak memory (VmHWM) and wakeups (voluntary context switches a second, all
#    threads) against frames a second;
#  - the frame against its honest floor (bench_frame_bench, defaults);
#  - start-up and a recording, for the record.
#
# Usage: bench/run_host_bench.sh [BUILD_DIR]   (default: build)
# Environment: RUN_SECONDS (60), PAIRS (30), QUICK=1 (10 s, 2 pairs),
# WARMUP_SECONDS (3), HACKS ("qix pacman rocks greynetic"), HACK_DELAY (54000
# us: 18.5 frames a second), FLOOR_FRAMES (185: the floor client's loop),
# STARTS (5 timed start-ups each; 0 skips start-up and the recording),
# BENCH_STRICT=1 (exit status 1 when a target fails).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
vantrel=$build/vantrel
floor=$build/bench_floor_client
framebench=$build/bench_frame_bench
if [ "${QUICK:-0}" = 1 ]; then
    run_seconds=${RUN_SECONDS:-10}
    pairs=${PAIRS:-2}
else
    run_seconds=${RUN_SECONDS:-60}
    pairs=${PAIRS:-30}
fi
warmup=${WARMUP_SECONDS:-3}
hacks=${HACKS:-qix pacman rocks greynetic}
hack_delay=${HACK_DELAY:-54000}
floor_frames=${FLOOR_FRAMES:-185}
starts=${STARTS:-5}
hackdir=/usr/libexec/xscreensaver
frames_per_s=$(awk 'BEGIN {printf "%.2f", 1000 / 54}')  # the saver's timer

# Xvfb, the hacks (qix, pacman, rocks and greynetic are in the -extra package
# on Debian 12) and jq.  As root they are installed; otherwise deps.sh prints
# the apt-get line and stops.
VT_DEPS_EXTRA="xvfb xscreensaver-data xscreensaver-data-extra jq" "$root/tools/deps.sh"
for exe in "$vantrel" "$floor" "$framebench"; do
    [ -x "$exe" ] || { echo "$exe is not built (make build, or pass the build directory)" >&2; exit 1; }
done

# CPU time in `tick`s a second: microseconds from the scheduler's own count
# where the kernel keeps it (exact), else utime + stime in clock ticks,
# which the timer's tick samples (a program running half a millisecond each
# 54 ms, as these do, is then counted to within a tick or two a run).
if [ -r /proc/self/schedstat ]; then tick=1000000; else tick=$(getconf CLK_TCK); fi
work=$(mktemp -d)
xpids=()
cleanup() {
    local p
    for p in "${xpids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The CPU time of a process, all its threads, in ticks (see above).  The
# fields of stat are counted after the command name, which may hold blanks.
cpu_ticks() {
    if [ "$tick" = 1000000 ]; then
        cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d\n", n / 1000}'
    else
        sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
    fi
}
status_field() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
# Voluntary context switches of every thread of a process.
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '$1 == "voluntary_ctxt_switches:" {n += $2} END {print n + 0}'; }
now() { date +%s.%N; }
calc() { awk "BEGIN {printf \"%.2f\", $1}"; }
ms_since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.0f", 1000 * (b - a)}'; }

# start_x SIZE: an Xvfb of that size on a display it picks itself (other runs
# use displays too); sets x_display and x_pid.
start_x() {
    local fdfile="$work/display.$1"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fdfile" >"$work/xvfb.$1.log" 2>&1 &
    x_pid=$!
    xpids+=("$x_pid")
    for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.1; done
    [ -s "$fdfile" ] || { echo "Xvfb $1 did not start:" >&2; cat "$work/xvfb.$1.log" >&2; exit 1; }
    x_display=":$(head -n 1 "$fdfile")"
}
start_x 1920x1080
hd_display=$x_display hd_xpid=$x_pid
start_x 3840x2160
uhd_display=$x_display uhd_xpid=$x_pid
mkdir -p "$work/windir"   # a fresh Windows directory: no password, default settings

# The saver's screen on the 1920x1080 display, as it picks it by default: its
# window event gives the size, and so the scale.
DISPLAY=$hd_display "$vantrel" --windir "$work/windir" --frames 1 --trace "$work/probe.jsonl" /s >/dev/null 2>&1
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

# The programs measured: name, display, its X server, command.
names=(vantrel floor)
declare -A cmd disp xsrv
cmd[vantrel]="$vantrel --windir $work/windir /s"; disp[vantrel]=$hd_display; xsrv[vantrel]=$hd_xpid
cmd[floor]="$floor --play $work/floor.rec $scale_args"; disp[floor]=$hd_display; xsrv[floor]=$hd_xpid
if [ "$scale" -gt 1 ]; then
    names+=(vantrel_1x floor_1x)
    cmd[vantrel_1x]="$vantrel --windir $work/windir --scale 1 /s"; disp[vantrel_1x]=$hd_display
    xsrv[vantrel_1x]=$hd_xpid
    cmd[floor_1x]="$floor --play $work/floor_1x.rec"; disp[floor_1x]=$hd_display; xsrv[floor_1x]=$hd_xpid
fi
for h in $hacks; do
    if [ -x "$hackdir/$h" ]; then
        names+=("$h")
        cmd[$h]="$hackdir/$h --root --delay $hack_delay"; disp[$h]=$hd_display; xsrv[$h]=$hd_xpid
    else
        echo "skipping $h: not in $hackdir" >&2
    fi
done
names+=(vantrel_2160)
cmd[vantrel_2160]="$vantrel --windir $work/windir /s"; disp[vantrel_2160]=$uhd_display; xsrv[vantrel_2160]=$uhd_xpid

# Sums over the rounds, and each round's total.
declare -A own_t x_t secs_t wake_t hwm round_totals
# measure NAME: runs it on its display, lets it settle, then samples its CPU,
# its X server's and its wakeups over the same RUN_SECONDS.
measure() {
    local name=$1 pid x=${xsrv[$1]}
    # shellcheck disable=SC2086  # the command line is split on purpose
    DISPLAY=${disp[$name]} ${cmd[$name]} >"$work/$name.log" 2>&1 &
    pid=$!
    sleep "$warmup"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name ended early:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    local a0 x0 w0 t0 a1 x1 w1 t1 s h
    a0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$x"); w0=$(wakeups "$pid"); t0=$(now)
    sleep "$run_seconds"
    a1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$x"); w1=$(wakeups "$pid"); t1=$(now)
    h=$(status_field "$pid" VmHWM)
    [ "${hwm[$name]:-0}" -ge "$h" ] || hwm[$name]=$h
    s=$(calc "$t1 - $t0")
    own_t[$name]=$(( ${own_t[$name]:-0} + a1 - a0 ))
    x_t[$name]=$(( ${x_t[$name]:-0} + x1 - x0 ))
    wake_t[$name]=$(( ${wake_t[$name]:-0} + w1 - w0 ))
    secs_t[$name]=$(calc "${secs_t[$name]:-0} + $s")
    round_totals[$name]+="$(calc "100 * ($a1 - $a0 + $x1 - $x0) / $tick / $s") "
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

echo "Xvfb 1920x1080x24 on $hd_display, 3840x2160x24 on $uhd_display; $pairs rounds of ${run_seconds} s" \
    "per program after ${warmup} s to settle, every other round reversed"
echo "the saver's default screen at 1920x1080: ${scene_cx}x${scene_cy}, scale $scale"
echo "floor client at ${scene_cx}x${scene_cy} (scale $scale), $floor_frames frames in its loop: $floor_px"
[ "$scale" -gt 1 ] && echo "floor client unscaled (floor_1x) at 1920x1080: $floor_1x_px"
for p in $(seq "$pairs"); do
    order=("${names[@]}")
    if [ $((p % 2)) -eq 0 ]; then
        order=()
        for ((i = ${#names[@]} - 1; i >= 0; i--)); do order+=("${names[$i]}"); done
    fi
    for n in "${order[@]}"; do measure "$n"; done
    echo "  round $p of $pairs done"
done

pct() { calc "100 * $1 / $tick / ${secs_t[$2]}"; }
total() { calc "100 * (${own_t[$1]} + ${x_t[$1]}) / $tick / ${secs_t[$1]}"; }
range() { echo "${round_totals[$1]}" | tr ' ' '\n' | grep . | sort -n | awk 'NR == 1 {a = $1} {b = $1} END {print a "-" b}'; }
echo
printf "%-14s %9s %9s %9s %13s %10s %10s %10s\n" program "own %cpu" "X %cpu" total "total/round" "wakeups/s" "per frame" "VmHWM kB"
for n in "${names[@]}"; do
    w=$(calc "${wake_t[$n]} / ${secs_t[$n]}")
    printf "%-14s %9s %9s %9s %13s %10s %10s %10s\n" "$n" "$(pct "${own_t[$n]}" "$n")" "$(pct "${x_t[$n]}" "$n")" \
        "$(total "$n")" "$(range "$n")" "$w" "$(calc "$w / $frames_per_s")" "${hwm[$n]}"
done
echo "(per frame: against the saver's $frames_per_s frames a second; vantrel_2160 is on its own 3840x2160 display)"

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
ours=$(total vantrel)
cheapest="" cheapest_name=""
below_all=1
for h in $hacks; do
    [ -n "${own_t[$h]:-}" ] || continue
    t=$(total "$h")
    awk -v a="$ours" -v b="$t" 'BEGIN {exit !(a < b)}' || below_all=0
    if [ -z "$cheapest" ] || awk -v a="$t" -v b="$cheapest" 'BEGIN {exit !(a < b)}'; then
        cheapest=$t cheapest_name=$h
    fi
done
echo
echo "targets (vantrel at 1920x1080: $ours% of a core, own + X server):"
if [ -n "$cheapest" ]; then
    target "below every stock hack (1 when it is)" "$below_all" 'x == 1'
    target "at most 0.9x the cheapest hack ($cheapest_name, $cheapest%)" "$(calc "$ours / $cheapest")" 'x <= 0.9'
fi
target "at most 1.25x the floor client at the same scale ($(total floor)%)" "$(calc "$ours / $(total floor)")" \
    'x <= 1.25'
target "3840x2160, default scale ($(total vantrel_2160)%), at most 2x 1920x1080" \
    "$(calc "$(total vantrel_2160) / $ours")" 'x <= 2'
for size in 640/480 1920/1080; do
    target "the frame at ${size/\//x} at most 2x its floor" "$(calc "$(ratio "BM_Floor/$size/0/0")")" 'x <= 2'
done
target "peak memory at 1920x1080 at most 32 MiB (kB)" "${hwm[vantrel]}" 'x <= 32768'
target "wakeups at most one a frame (per frame)" "$(calc "${wake_t[vantrel]} / ${secs_t[vantrel]} / $frames_per_s")" 'x <= 1'
echo "$fails target(s) failed"
if [ "$scale" -gt 1 ]; then
    echo "for the record, unscaled: vantrel --scale 1 $(total vantrel_1x)%, the floor client $(total floor_1x)%," \
        "$(calc "$(total vantrel_1x) / $(total floor_1x)")x"
fi

if [ "$starts" -gt 0 ]; then
    # Start-up, the median of STARTS runs each.
    median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
    for _ in $(seq "$starts"); do
        t=$(now)
        "$vantrel" --headless --windir "$work/windir" --frames 1 /s >/dev/null 2>&1
        ms_since "$t"
        echo
    done | median >"$work/headless_ms"
    for _ in $(seq "$starts"); do
        t=$(now)
        DISPLAY=$hd_display "$vantrel" --windir "$work/windir" --frames 1 /s >/dev/null 2>&1
        ms_since "$t"
        echo
    done | median >"$work/display_ms"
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
