#!/bin/sh
# The window host's idle cost, measured under Xvfb: the reader waiting in its root menu
# and the intro's scroller, each for SECONDS (default 10) after settling. Prints the
# share of one core each used. A benchmark, not a test.
#   tests/sdl/measure_cpu.sh BUILD_DIR [SECONDS]
# Needs xvfb-run and xdotool. Sound goes through SDL's disk driver into /dev/null.
set -eu
build=$(cd "${1:?usage: measure_cpu.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-10}
if [ -z "${KV_MEASURE_INNER:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)" >&2; exit 2; }
  KV_MEASURE_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$build" "$seconds"
fi

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
hz=$(getconf CLK_TCK)

# Clock ticks (user + system) the process has used.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Measures the running program `pid` for the given seconds, then ends it.
finish() {  # name, pid
  t0=$(ticks "$2")
  sleep "$seconds"
  t1=$(ticks "$2")
  kill "$2"
  wait "$2" 2>/dev/null || true
  awk -v n="$1" -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%-28s %5.1f %% of one core over %d s\n", n, 100 * d / hz / s, s }'
}

# The reader: dismiss the title picture, then wait in the root menu.
"$build/reader/kelvarondis9" --host=sdl --no-mouse --no-sound s >/dev/null 2>&1 &
pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name "Kelvarondis IX" | head -n 1)
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 2
xdotool key space
sleep 2
finish "reader, waiting in a menu" "$pid"

# The intro: music, picture and the scroller.
"$build/intro/kelvarondis-intro" --host=sdl --issue="$build/issue-ix" >/dev/null 2>&1 &
pid=$!
timeout 30 xdotool search --sync --onlyvisible --name "Kelvarondis" >/dev/null
sleep 2
finish "intro, scroller running" "$pid"
