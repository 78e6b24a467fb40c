# What the host benches read of a process, sourced by run_host_bench.sh and
# wayland_bench.sh.
#
# CPU time in `tick`s a second: microseconds from the scheduler's own count
# where the kernel keeps it (exact), else utime + stime in clock ticks,
# which the timer's tick samples (a program running half a millisecond each
# 54 ms, as these do, is then counted to within a tick or two a run).
if [ -r /proc/self/schedstat ]; then tick=1000000; else tick=$(getconf CLK_TCK); fi

# The CPU time of a process, all its threads, in ticks.  The fields of stat
# are counted after the command name, which may hold blanks.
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
