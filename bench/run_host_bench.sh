#!/usr/bin/env bash
# The SDL host on a real (virtual) X display, beside stock XScreenSaver hacks:
#  - CPU of `vantrel /s` and of the X server over RUN_SECONDS at 1920x1080,
#    and the same for each hack in HACKS at our frame rate, all under one Xvfb
#    in this run; our total (own + X server) against the cheapest hack's;
#  - start-up: `vantrel --headless --frames 1 /s`, and the SDL host from start
#    to its first presented frame (`--frames 1 /s` under Xvfb, exit included);
#  - the SDL host's peak memory (VmHWM) over the 60 s run;
#  - a 555-frame (30 s) recording at 640x480: its time and file size.
#
# Usage: bench/run_host_bench.sh [BUILD_DIR]   (default: build)
# Environment: RUN_SECONDS (60), WARMUP_SECONDS (3), HACKS ("greynetic
# starfish xflame pacman"), HACK_DELAY (54000 us: 18.5 frames a second),
# STARTS (5 timed start-ups each).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
vantrel=$build/vantrel
run_seconds=${RUN_SECONDS:-60}
warmup=${WARMUP_SECONDS:-3}
hacks=${HACKS:-greynetic starfish xflame pacman}
hack_delay=${HACK_DELAY:-54000}
starts=${STARTS:-5}
hackdir=/usr/libexec/xscreensaver

# Xvfb and the hacks (greynetic, starfish, xflame and pacman are in the
# -extra package on Debian 12).  As root they are installed; otherwise the
# script prints the apt-get line and stops.
VT_DEPS_EXTRA="xvfb xscreensaver-data xscreensaver-data-extra" "$root/tools/deps.sh"
[ -x "$vantrel" ] || { echo "$vantrel is not built (make build, or pass the build directory)" >&2; exit 1; }

tick=$(getconf CLK_TCK)
work=$(mktemp -d)
xpid=""
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# utime + stime of a process, all its threads, in clock ticks.  The fields
# are counted after the command name, which may hold blanks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
status_field() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
now() { date +%s.%N; }
pct() { awk -v d="$1" -v t="$2" -v hz="$tick" 'BEGIN {printf "%.2f", 100 * d / hz / t}'; }
ms_since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.0f", 1000 * (b - a)}'; }

# A free display number, away from the low ones other runs use.
disp=120
while [ -e "/tmp/.X11-unix/X$disp" ] || [ -e "/tmp/.X$disp-lock" ]; do disp=$((disp + 1)); done
Xvfb ":$disp" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$disp" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$disp" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$disp"
mkdir -p "$work/windir"   # a fresh Windows directory: no password, default settings

declare -A own xsrv hwm wake
# measure NAME COMMAND...: runs COMMAND on the display, lets it settle, then
# samples its CPU and the X server's over the same RUN_SECONDS.
measure() {
    local name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    local pid=$!
    sleep "$warmup"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name ended early:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    local a0 x0 w0 t0 a1 x1 w1 t1
    a0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xpid"); w0=$(status_field "$pid" voluntary_ctxt_switches); t0=$(now)
    sleep "$run_seconds"
    a1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xpid"); w1=$(status_field "$pid" voluntary_ctxt_switches); t1=$(now)
    hwm[$name]=$(status_field "$pid" VmHWM)
    local secs
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')
    own[$name]=$(pct $((a1 - a0)) "$secs")
    xsrv[$name]=$(pct $((x1 - x0)) "$secs")
    wake[$name]=$(awk -v n=$((w1 - w0)) -v t="$secs" 'BEGIN {printf "%.0f", n / t}')
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

echo "Display :$disp (Xvfb 1920x1080x24), ${run_seconds} s per run after ${warmup} s to settle"
measure vantrel "$vantrel" --windir "$work/windir" /s
for h in $hacks; do
    if [ -x "$hackdir/$h" ]; then
        measure "$h" "$hackdir/$h" --root --delay "$hack_delay"
    else
        echo "skipping $h: not in $hackdir" >&2
    fi
done

cheapest=""
for h in $hacks; do
    [ -n "${own[$h]:-}" ] || continue
    t=$(awk -v a="${own[$h]}" -v b="${xsrv[$h]}" 'BEGIN {print a + b}')
    if [ -z "$cheapest" ] || awk -v a="$t" -v b="$cheapest" 'BEGIN {exit !(a < b)}'; then
        cheapest=$t
        cheapest_name=$h
    fi
done

echo
printf "%-12s %10s %10s %10s %12s %10s\n" "program" "own %cpu" "X %cpu" "total" "vs cheapest" "wakeups/s"
for name in vantrel $hacks; do
    [ -n "${own[$name]:-}" ] || continue
    t=$(awk -v a="${own[$name]}" -v b="${xsrv[$name]}" 'BEGIN {printf "%.2f", a + b}')
    r=$(awk -v a="$t" -v b="${cheapest:-0}" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')
    printf "%-12s %10s %10s %10s %12s %10s\n" "$name" "${own[$name]}" "${xsrv[$name]}" "$t" "$r" "${wake[$name]}"
done
if [ -n "$cheapest" ]; then
    echo "cheapest hack: $cheapest_name ($cheapest% of a core); target: vantrel's total at most half of it"
fi
echo "vantrel peak memory (VmHWM) at 1920x1080: ${hwm[vantrel]} kB"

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
    "$vantrel" --windir "$work/windir" --frames 1 /s >/dev/null 2>&1
    ms_since "$t"
    echo
done | median >"$work/sdl_ms"
echo
echo "start-up, median of $starts:"
echo "  vantrel --headless --frames 1 /s:          $(cat "$work/headless_ms") ms"
echo "  SDL host, start to first presented frame: $(cat "$work/sdl_ms") ms (--frames 1 /s, exit included)"

# The recording.
t=$(now)
"$vantrel" --headless --windir "$work/windir" --size 640x480 --frames 555 --record "$work/rec.gif" /s
rec_ms=$(ms_since "$t")
echo
echo "recording, 555 frames (30 s) at 640x480: ${rec_ms} ms, $(stat -c %s "$work/rec.gif") bytes"
