#!/usr/bin/env bash
# Idle CPU of the programs: the reader waiting in its root menu and the intro running its
# scroller, in the terminal host (a detached tmux session) and in the window host (under
# Xvfb). CPU time of the whole process (every thread) from /proc/PID/stat, over SECONDS.
#   bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
# Prints one line per case with the share of one core, the limit and their ratio.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
clk=$(getconf CLK_TCK)
issue=$build/issue-ix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# User plus system time of process $1 in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure NAME LIMIT_PERCENT PID: prints the share of a core over $seconds.
measure() {
  local name=$1 limit=$2 pid=$3 t0 t1
  t0=$(ticks "$pid")
  sleep "$seconds"
  t1=$(ticks "$pid")
  awk -v n="$name" -v l="$limit" -v a="$t0" -v b="$t1" -v s="$seconds" -v c="$clk" 'BEGIN {
    p = (b - a) / c / s * 100
    printf "%-30s %6.2f %% of a core (limit %s %%): ratio %.2f of the limit %s\n", n, p, l, p / l, (p <= l ? "MET" : "MISSED") }'
}

# The program of a tmux session by its command line.
wait_pid() {
  local pattern=$1 pid=""
  for _ in $(seq 1 50); do
    pid=$(pgrep -f -- "$pattern" | head -n 1 || true)
    [[ -n $pid ]] && break
    sleep 0.1
  done
  [[ -n $pid ]] || { echo "idle_cpu: $pattern did not start" >&2; return 1; }
  echo "$pid"
}

# ---- the terminal host, under tmux -------------------------------------------------
tty_case() {
  local name=$1 limit=$2 program=$3 keys=$4 args=$5 sock=/tmp/kv-idle-$$-$RANDOM
  local cmd="cd '$work' && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null '$build/$program' --host=tty --issue='$issue' $args"
  tmux -f /dev/null -S "$sock" new-session -d -x 100 -y 30 "$cmd; sleep 600"
  local pid
  pid=$(wait_pid "^$build/$program --host=tty") || { tmux -S "$sock" kill-server; rm -f "$sock"; return 1; }
  sleep 2
  [[ -n $keys ]] && tmux -S "$sock" send-keys "$keys"
  sleep 2
  measure "$name" "$limit" "$pid"
  kill "$pid" 2>/dev/null || true
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -f "$sock"
}

if command -v tmux >/dev/null; then
  # The terminal intro has no limit of its own; the window's is shown beside it.
  tty_case "terminal: reader in a menu" 1 reader/kelvarondis9 Space s
  tty_case "terminal: intro (window limit)" 15 intro/kelvarondis-intro "" ""
else
  echo "idle_cpu: tmux is not installed; the terminal host is not measured" >&2
fi

# ---- the window host, under Xvfb ---------------------------------------------------
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  cat >"$work/window.sh" <<'SH'
set -u
name=$1 limit=$2 program=$3 title=$4 key=$5 args=$6
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$BUILD/$program" --host=sdl --issue="$ISSUE" $args 2>/dev/null &
pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
if [ -n "$win" ] && [ -n "$key" ]; then
  sleep 2
  xdotool windowfocus --sync "$win" key "$key"
fi
sleep 2
t0=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
sleep "$SECONDS_"
t1=$(awk '{ print $14 + $15 }' /proc/$pid/stat)
kill $pid 2>/dev/null
wait $pid 2>/dev/null
awk -v n="$name" -v l="$limit" -v a="$t0" -v b="$t1" -v s="$SECONDS_" -v c="$CLK" 'BEGIN {
  p = (b - a) / c / s * 100
  printf "%-30s %6.2f %% of a core (limit %s %%): ratio %.2f of the limit %s\n", n, p, l, p / l, (p <= l ? "MET" : "MISSED") }'
SH
  export BUILD=$build ISSUE=$issue SECONDS_=$seconds CLK=$clk
  xvfb-run -a -s '-screen 0 1280x1024x24' sh "$work/window.sh" "window: reader in a menu" 2 reader/kelvarondis9 "Kelvarondis IX" space s
  xvfb-run -a -s '-screen 0 1280x1024x24' sh "$work/window.sh" "window: intro scroller" 15 intro/kelvarondis-intro "Kelvarondis" "" ""
else
  echo "idle_cpu: xvfb-run or xdotool is missing; the window host is not measured" >&2
fi
