#!/usr/bin/env bash
# The benchmarks: builds the programs and the benchmarks into build-bench/ (the build
# type the programs ship with) and runs them all, each printing its figures and the ratio
# to its goal. Not part of the test command: a missed goal does not fail anything.
#   scripts/bench.sh [SECONDS]    SECONDS: how long each idle CPU case is measured (10)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BENCH_BUILD_DIR:-$here/build-bench}
seconds=${1:-10}
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BENCH=ON -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cmake --build "$build" --parallel "$(nproc)" --target kv_benches

echo "== the machine"
lscpu | grep -E '^(Model name|CPU\(s\)|Thread\(s\) per core|CPU max MHz):' || true
echo
echo "== PCX decoding against SDL2_image"
"$build/bench/bench_pcx" --benchmark_color=false
echo
echo "== a 100 000-line article against std::getline"
"$build/bench/bench_article" --benchmark_color=false
echo
echo "== bytes the terminal host writes for an article"
"$build/bench/bench_tty_bytes" --benchmark_color=false
echo
echo "== the terminal host on a pseudo-terminal: bytes against curses, the intro in real pixels"
python3 "$here/bench/tty_pty_bench.py" "$build" "$seconds"
echo
echo "== idle CPU, $seconds s per case"
bash "$here/bench/idle_cpu.sh" "$build" "$seconds"
echo
echo "== the tool's memory on large and endless inputs"
bash "$here/bench/tool_memory.sh" "$build"
echo
echo "== export on a lattice of menus (two ways from each menu to the next)"
bash "$here/bench/export_lattice.sh" "$build"
echo
echo "== lighthouse on the archive site (index and two articles, mobile and desktop)"
bash "$here/bench/archive_lighthouse.sh" "$build"
echo
# The library at scale: 1,000 generated issues (some 4 GB in build-bench/library; the
# issues are kept for the next run), its queries in Chromium with the web tests' puppeteer-core.
echo "== the library of ${KV_LIBRARY_ISSUES:-1000} issues"
[[ ${KV_SKIP_WEB:-0} != 1 ]] && bash "$here/scripts/test-web.sh" --setup >/dev/null
NODE_PATH=$here/build-web/npm/node_modules bash "$here/bench/library_bench.sh" "$build" "$build/library" "${KV_LIBRARY_ISSUES:-1000}"
echo
# The web reader, where emscripten is installed: the site and puppeteer-core as the web
# tests have them.
if [[ ${KV_SKIP_WEB:-0} != 1 ]]; then
  echo "== the web reader in headless Chromium"
  bash "$here/scripts/test-web.sh" --setup >/dev/null
  NODE_PATH=$here/build-web/npm/node_modules node "$here/bench/web_bench.js" "$here/build-web/site" "$seconds"
  echo
  echo "== lighthouse on the web reader's page, mobile and desktop"
  lh=$here/build-web/bench-npm
  if ! cmp -s "$here/bench/web/package-lock.json" "$lh/package-lock.json" || [[ ! -d $lh/node_modules ]]; then
    mkdir -p "$lh" && cp "$here/bench/web/package.json" "$here/bench/web/package-lock.json" "$lh/"
    (cd "$lh" && timeout 300 npm ci --no-audit --no-fund --ignore-scripts </dev/null >/dev/null)
  fi
  NODE_PATH=$lh/node_modules timeout 600 node "$here/bench/web_lighthouse.js" "$here/build-web/site" ix/ viii/
fi
