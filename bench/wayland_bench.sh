#!/usr/bin/env bash
# The saver's Wayland host on a headless sway (pixman renderer) with one
# 1920x1080 output, and the targets it is held to, each printed as PASS or
# FAIL:
#  - CPU (own process + the compositor, % of one core) of `vantrel /s` at
#    its default scale, and of `vantrel --scale 1 /s` for the record;
#  - wakeups (voluntary context switches a second, all threads) against the
#    saver's frames a second: at most one a frame;
#  - peak memory (VmHWM) at the default scale: at most 32 MB (unscaled, two
#    full-size buffers of 8 MB each come on top, for the record);
#  - damage: the boxes the host sends the compositor (counted in its trace's
#    host-pixels) cover on average under half the screen a commit, i.e.
#    only what changed, never the whole buffer each frame.
# For the record, the buffer pixels a commit: read from the screen (and
# enlarged), moved within the buffer, copied from the buffer shown before.
# sway refuses to run as root: as root it runs as the user nobody (setpriv)
# in a folder that user owns; the saver itself runs as the caller.
#
# Usage: bench/wayland_bench.sh [BUILD_DIR]   (default: build)
# Environment: RUN_SECONDS (60), PAIRS (5), QUICK=1 (10 s, 1 round),
# WARMUP_SECONDS (3), BENCH_STRICT=1 (exit status 1 when a target fails).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
vantrel=$build/vantrel
if [ "${QUICK:-0}" = 1 ]; then
    run_seconds=${RUN_SECONDS:-10}
    pairs=1
else
    run_seconds=${RUN_SECONDS:-60}
    pairs=${PAIRS:-5}
fi
warmup=${WARMUP_SECONDS:-3}
frames_per_s=$(awk 'BEGIN {printf "%.2f", 1000 / 54}')  # the saver's timer

VT_DEPS_EXTRA="sway jq" "$root/tools/deps.sh"
[ -x "$vantrel" ] || { echo "$vantrel is not built (make build, or pass the build directory)" >&2; exit 1; }

. "$root/bench/proc_counts.sh"
work=$(mktemp -d)
chmod 755 "$work"
runtime=$work/run
mkdir -m 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$work" "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
sway_pid=
cleanup() {
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT


printf 'output * bg #000000 solid_color\noutput HEADLESS-1 mode 1920x1080\n' >"$work/sway.conf"
[ ${#as_user[@]} -gt 0 ] && chown nobody:nogroup "$work/sway.conf"
env -u SWAYSOCK -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$runtime" HOME="$work" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$work/sway.conf" \
    >"$work/sway.log" 2>&1 &
sway_pid=$!
socket=
for _ in $(seq 100); do
    socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
    ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    sleep 0.1
done
[ -n "$socket" ] || { echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
# The compositor's own process (sway, not setpriv, which execs it anyway).
compositor=$sway_pid
mode=$(XDG_RUNTIME_DIR="$runtime" SWAYSOCK=$ipc "${as_user[@]}" swaymsg -t get_outputs -r |
    jq -r '.[0].current_mode | "\(.width)x\(.height)"')
mkdir -p "$work/windir"

names=(wayland wayland_1x)
declare -A args
args[wayland]="/s"
args[wayland_1x]="--scale 1 /s"
declare -A own_t c_t secs_t wake_t hwm damaged commits boxes area sent moved copied
measure() {
    local name=$1 pid
    # shellcheck disable=SC2086  # the arguments are split on purpose
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" DISPLAY= VANTREL_HOST= \
        "$vantrel" --windir "$work/windir" --trace "$work/$name.jsonl" ${args[$name]} >"$work/$name.log" 2>&1 &
    pid=$!
    sleep "$warmup"
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$work/$name.log" >&2; exit 1; }
    local a0 c0 w0 t0 a1 c1 w1 t1 h s
    a0=$(cpu_ticks "$pid"); c0=$(cpu_ticks "$compositor"); w0=$(wakeups "$pid"); t0=$(now)
    sleep "$run_seconds"
    a1=$(cpu_ticks "$pid"); c1=$(cpu_ticks "$compositor"); w1=$(wakeups "$pid"); t1=$(now)
    h=$(status_field "$pid" VmHWM)
    [ "${hwm[$name]:-0}" -ge "$h" ] || hwm[$name]=$h
    s=$(calc "$t1 - $t0")
    own_t[$name]=$(( ${own_t[$name]:-0} + a1 - a0 ))
    c_t[$name]=$(( ${c_t[$name]:-0} + c1 - c0 ))
    wake_t[$name]=$(( ${wake_t[$name]:-0} + w1 - w0 ))
    secs_t[$name]=$(calc "${secs_t[$name]:-0} + $s")
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    read -r d c b se mo co < <(jq -r 'select(.ev == "host-pixels") |
        "\(.damaged) \(.commits) \(.boxes) \(.sent) \(.moved // 0) \(.copied // 0)"' "$work/$name.jsonl")
    read -r cx cy < <(jq -r 'select(.ev == "window") | "\(.cx) \(.cy)"' "$work/$name.jsonl" | head -n 1)
    damaged[$name]=$(( ${damaged[$name]:-0} + d ))
    commits[$name]=$(( ${commits[$name]:-0} + c ))
    boxes[$name]=$(( ${boxes[$name]:-0} + b ))
    sent[$name]=$(( ${sent[$name]:-0} + se ))
    moved[$name]=$(( ${moved[$name]:-0} + mo ))
    copied[$name]=$(( ${copied[$name]:-0} + co ))
    area[$name]=$(( cx * cy ))
}

echo "headless sway (pixman) with one ${mode} output; $pairs rounds of ${run_seconds} s per run after ${warmup} s to settle"
for p in $(seq "$pairs"); do
    for n in "${names[@]}"; do measure "$n"; done
    echo "  round $p of $pairs done"
done

pct() { calc "100 * $1 / $tick / ${secs_t[$2]}"; }
echo
printf "%-12s %9s %11s %9s %10s %10s %10s %12s %10s\n" program "own %cpu" "sway %cpu" total "wakeups/s" "per frame" \
    "VmHWM kB" "damage/commit" "boxes/commit"
fail=0
verdict() { if [ "$1" = 1 ]; then echo PASS; else echo FAIL; fail=1; fi; }
for n in "${names[@]}"; do
    w=$(calc "${wake_t[$n]} / ${secs_t[$n]}")
    share=$(calc "100 * ${damaged[$n]} / ${commits[$n]} / ${area[$n]}")
    printf "%-12s %9s %11s %9s %10s %10s %10s %11s%% %12s\n" "$n" "$(pct "${own_t[$n]}" "$n")" \
        "$(pct "${c_t[$n]}" "$n")" "$(calc "100 * (${own_t[$n]} + ${c_t[$n]}) / $tick / ${secs_t[$n]}")" "$w" \
        "$(calc "$w / $frames_per_s")" "${hwm[$n]}" "$share" "$(calc "${boxes[$n]} / ${commits[$n]}")"
done
echo "(per frame: against the saver's $frames_per_s frames a second; damage/commit: the share of the screen damaged)"
echo
printf "%-12s %14s %14s %14s\n" program "read/commit" "moved/commit" "copied/commit"
for n in "${names[@]}"; do
    printf "%-12s %14s %14s %14s\n" "$n" "$(calc "${sent[$n]} / ${commits[$n]}")" "$(calc "${moved[$n]} / ${commits[$n]}")" \
        "$(calc "${copied[$n]} / ${commits[$n]}")"
done
echo "(buffer pixels a commit: read from the screen and enlarged, moved within the buffer, copied from the last buffer)"
echo
for n in "${names[@]}"; do
    w=$(calc "${wake_t[$n]} / ${secs_t[$n]} / $frames_per_s")
    echo "$(verdict "$(awk -v w="$w" 'BEGIN {print (w <= 1.0) ? 1 : 0}')")  $n: $w wakeups a frame (target: at most 1)"
    if [ "$n" = wayland ]; then
        echo "$(verdict "$(awk -v h="${hwm[$n]}" 'BEGIN {print (h <= 32768) ? 1 : 0}')")  $n: peak memory ${hwm[$n]} kB (target: at most 32768)"
    else
        echo "      $n: peak memory ${hwm[$n]} kB (for the record)"
    fi
    share=$(calc "100 * ${damaged[$n]} / ${commits[$n]} / ${area[$n]}")
    echo "$(verdict "$(awk -v s="$share" 'BEGIN {print (s < 50) ? 1 : 0}')")  $n: ${share}% of the screen damaged a commit, in $(calc "${boxes[$n]} / ${commits[$n]}") boxes (target: only the changed boxes, under half the screen)"
done
[ "${BENCH_STRICT:-0}" = 1 ] && exit "$fail"
exit 0
