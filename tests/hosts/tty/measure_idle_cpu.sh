#!/bin/sh
# Idle cost of the terminal host: the reader waiting in its menu in a real terminal
# (a detached tmux session), CPU time measured from /proc/PID/schedstat.
# Not a test: a measurement to run by hand.
#   tests/hosts/tty/measure_idle_cpu.sh BUILD_DIR [SECONDS] [PROGRAM]
set -eu
build=${1:?usage: measure_idle_cpu.sh BUILD_DIR [SECONDS] [PROGRAM]}
seconds=${2:-20}
program=${3:-reader/kelvarondis9}
# A socket path of its own, short enough for a Unix socket wherever the build is.
sock=/tmp/kv-idle-$$
tmux -f /dev/null -S "$sock" new-session -d -x 100 -y 30 "$build/$program --host=tty s; sleep 60"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -f "$sock"' EXIT
sleep 1
# The issue IX reader shows its title picture until a key is pressed.
tmux -S "$sock" send-keys Space
sleep 1
pid=$(pgrep -f "^$build/$program --host=tty" | head -1)
[ -n "$pid" ] || { echo "the program is not running" >&2; exit 1; }
ticks_start=$(awk '{print $14 + $15}' "/proc/$pid/stat")
start=$(cut -d' ' -f1 "/proc/$pid/schedstat")
wakes_start=$(cut -d' ' -f3 "/proc/$pid/schedstat")
sleep "$seconds"
end=$(cut -d' ' -f1 "/proc/$pid/schedstat")
ticks_end=$(awk '{print $14 + $15}' "/proc/$pid/stat")
wakes_end=$(cut -d' ' -f3 "/proc/$pid/schedstat")
awk -v a="$start" -v b="$end" -v s="$seconds" -v w=$((wakes_end - wakes_start)) \
    -v t=$((ticks_end - ticks_start)) -v hz="$(getconf CLK_TCK)" 'BEGIN {
  printf "main thread: %.3f ms CPU in %d s, %.4f %% of one core, %d wake-ups\n", (b - a) / 1e6, s, (b - a) / (s * 1e7), w
  printf "all threads: %d ticks of 1/%d s, %.2f %% of one core\n", t, hz, 100 * t / (hz * s) }'
