#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each one against its seed
# corpus (fuzz/corpus/<target>/), in parallel, for KV_FUZZ_SECONDS seconds (default 600,
# ten minutes; scripts/test.sh runs them for 20). Inputs that find new paths are kept in
# build-fuzz/corpus/<target>/, crashing inputs in build-fuzz/findings/ and each run's log
# in build-fuzz/logs/. Exits 1 if any target found a crash, a leak, a timeout or ran out
# of memory.
#
#   scripts/fuzz.sh [TARGET...]    all targets, or the ones named (e.g. fuzz_pcx_decoder)
#   KV_FUZZ_SEED=N                 a fixed random seed (the default is a new one each run)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${KV_FUZZ_SECONDS:-600}
build=${KV_FUZZ_BUILD_DIR:-$here/build-fuzz}

echo "== the fuzz targets, $seconds s each ($build)"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target kv_fuzzers

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for dir in "$here"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p "$build/logs" "$build/findings"

run_one() {
  local t=$1
  mkdir -p "$build/corpus/$t"
  # -timeout: one input taking 10 s is a finding; -rss_limit_mb: so is 2 GB of memory.
  # KV_FUZZ_SEED fixes the order of the mutations (the test command's short run), so that
  # a run repeats the same inputs, and a shorter run only fewer of them.
  if "$build/fuzz/$t" -max_total_time="$seconds" ${KV_FUZZ_SEED:+-seed=$KV_FUZZ_SEED} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "$here/fuzz/corpus/$t" \
      >"$build/logs/$t.log" 2>&1; then
    echo "$t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$') inputs, no finding"
  else
    echo "$t: FINDING, see $build/logs/$t.log"
    grep -E '^==[0-9]+==ERROR|^SUMMARY|Test unit written' "$build/logs/$t.log" | head -5 || true
    return 1
  fi
}
export -f run_one
export build here seconds

# As many at once as there are cores.
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}'
