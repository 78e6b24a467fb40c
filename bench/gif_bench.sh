#!/usr/bin/env bash
# gif_bench.sh [BUILD_DIR]: the README's recording (320x240, three bears,
# seed 7, 92 frames) as --record writes it, beside the same frames after
# `gifsicle -O3`.  Goal: ours at most 10% larger.  Also a 30-second
# recording at 640x480 (555 frames) the same way.
set -euo pipefail
build="${1:-build}"
vantrel="$build/vantrel"
[ -x "$vantrel" ] || { echo "gif_bench.sh: $vantrel is not built (make build)" >&2; exit 1; }
command -v gifsicle >/dev/null || { echo "gif_bench.sh: gifsicle is missing (tools/deps.sh installs it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '[Screen Saver.Vantrel]\r\nBears=3\r\n' > "$work/Control.Ini"

measure() {  # name size frames
    local name="$1" size="$2" frames="$3"
    local ours="$work/$name.gif" theirs="$work/$name-O3.gif"
    local t0 t1
    t0=$(date +%s%N)
    "$vantrel" --headless --windir "$work" --size "$size" --seed 7 --frames "$frames" --record "$ours" /s
    t1=$(date +%s%N)
    gifsicle -O3 "$ours" -o "$theirs"
    local a b
    a=$(stat -c %s "$ours")
    b=$(stat -c %s "$theirs")
    awk -v n="$name" -v a="$a" -v b="$b" -v ms="$(( (t1 - t0) / 1000000 ))" 'BEGIN {
        r = a / b
        printf "%-22s ours %8d bytes  gifsicle -O3 %8d bytes  ours/theirs %.3f  (%s, %d ms to record)\n",
               n, a, b, r, r <= 1.10 ? "within 10%" : "MORE THAN 10% LARGER", ms }'
}

measure readme-320x240 320x240 92
measure 30s-640x480 640x480 555
