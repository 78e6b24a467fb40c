#!/usr/bin/env bash
# The floor client puts exactly the scene's pixels on an X server: a short
# recording (which checks itself against the scene frame by frame) played
# through MIT-SHM onto an Xvfb root window, past the end of its loop, and read
# back equal to the recording's picture, also enlarged by the server and by
# the client; a recording cut short and a screen of another size are refused
# rather than played.
# Usage: floor_client_test.sh BENCH_FLOOR_CLIENT
set -euo pipefail
client=$1
work=$(mktemp -d)
xpid=""
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$client" --record "$work/r.rec" --size 320x240 --frames 40 >"$work/record.log" || fail "recording: $(cat "$work/record.log")"
grep -q "recorded 40 frames at 320x240" "$work/record.log" || fail "recording said: $(cat "$work/record.log")"

# Other tests run Xvfb too: it picks its own display.
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

# 100 frames: the first, the 40 of the loop twice, and 19 more.
out=$("$client" --play "$work/r.rec" --frames 100 --verify 2>&1) || fail "play: $out"
[ "$out" = "the screen equals the recording after 100 frames" ] || fail "play said: $out"

# Enlarged twice, both ways, a 160x120 recording fills the 320x240 screen.
"$client" --record "$work/small.rec" --size 160x120 --frames 30 >/dev/null
for how in "" "--client-scale"; do
    # shellcheck disable=SC2086  # no option is an empty word
    out=$("$client" --play "$work/small.rec" --frames 70 --verify --scale 2 $how 2>&1) || fail "play scaled $how: $out"
    [ "$out" = "the screen equals the recording after 70 frames" ] || fail "play scaled $how said: $out"
done

head -c 100000 "$work/r.rec" >"$work/short.rec"
if out=$("$client" --play "$work/short.rec" --frames 2 2>&1); then fail "a recording cut short was played"; fi
case $out in *"cut short"*) ;; *) fail "cut short: $out" ;; esac

"$client" --record "$work/big.rec" --size 640x480 --frames 2 >/dev/null
if out=$("$client" --play "$work/big.rec" --frames 2 2>&1); then fail "a 640x480 recording was played on 320x240"; fi
case $out in *"is 640x480, the screen 320x240"*) ;; *) fail "size: $out" ;; esac
echo "ok"
