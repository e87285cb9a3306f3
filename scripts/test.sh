#!/usr/bin/env bash
# The test command: installs every dependency, builds (RelWithDebInfo, GCC, warnings as
# errors), and runs every test; then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), every fuzz target for a short run
# (build-fuzz/), the whole suite in a Release build (build-release/), the other build
# types with GCC and clang (build-matrix/, built without warnings, not run), and the
# Debian package built and linted (build-deb/); last the web reader in headless Chromium
# and Firefox (build-web/). Any failure, any warning, any sanitizer report, any fuzzer
# finding and any lintian error fails the command.
#
#   KV_FUZZ_SECONDS=N   seconds per fuzz target (default 20; 0 skips the fuzz run)
#   KV_SKIP_SANITIZE=1  skip the sanitizer pass and the native passes after it
#   KV_SKIP_MATRIX=1    skip the other build types
#   KV_SKIP_DEB=1       skip the Debian package
#   KV_SKIP_WEB=1       skip the web reader's tests
# A pass that is skipped or cannot run here is named again on the last lines.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
not_run=()
not_run() { not_run+=("$1"); echo "warning: not run: $1" >&2; }
report_not_run() {
  [[ ${#not_run[@]} -eq 0 ]] && return
  echo "== passes not run"
  printf 'not run: %s\n' "${not_run[@]}"
}
trap report_not_run EXIT
bash "$here/scripts/build.sh"
build=${KV_BUILD_DIR:-$here/build}
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 </dev/null

# The web reader in headless Chromium and Firefox, last: scripts/test-web.sh installs the
# web group (emscripten, firefox-esr), makes the browser build in build-web/ and runs every
# tests/web/*_test.js (a few minutes from a clean tree; KV_SKIP_WEB=1 skips it).
web_pass() {
  if [[ ${KV_SKIP_WEB:-0} == 1 ]]; then
    not_run "the web reader's tests (KV_SKIP_WEB=1)"
    return
  fi
  bash "$here/scripts/test-web.sh"
  for browser in chromium firefox-esr; do
    command -v "$browser" >/dev/null || not_run "the web tests in $browser (not installed)"
  done
}

if [[ ${KV_SKIP_SANITIZE:-0} == 1 ]]; then
  not_run "the sanitizer, fuzz, Release, matrix and package passes (KV_SKIP_SANITIZE=1)"
  web_pass
  exit 0
fi

# ---- the suite under the sanitizers -------------------------------------------------
# Every report ends the process that made it with an abort, so the test (or the program
# a test started, which inherits these options) fails. The leak check runs at every exit;
# the suppressions name only system libraries (see tests/lsan.supp). Full unwinding at
# malloc gives leak stacks through those libraries, so they can be matched by name.
asan=${KV_ASAN_BUILD_DIR:-$here/build-asan}
echo "== the suite under AddressSanitizer and UndefinedBehaviorSanitizer ($asan)"
cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON -DKV_WERROR=ON >/dev/null
cmake --build "$asan" --parallel "$(nproc)"
# Every report also lands in a file of its own, so that a report from a program whose test
# does not look at its exit status still fails the pass.
reports=$asan/sanitizer-reports
rm -rf "$reports" && mkdir -p "$reports"
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$reports/ubsan
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
# LeakSanitizer needs ptrace; where it cannot work (some containers) the rest still does.
leaks=1
probe=$(ASAN_OPTIONS=detect_leaks=1 "$asan/tests/scenarios/test_leaks" --gtest_list_tests 2>&1 || true)
if [[ $probe == *"LeakSanitizer has encountered a fatal error"* ]]; then
  not_run "the leak check (LeakSanitizer needs ptrace, which this machine refuses)"
  leaks=0
fi
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=$leaks:fast_unwind_on_malloc=0:detect_stack_use_after_return=0:log_path=$reports/asan
status=0
(cd "$asan" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600 </dev/null) || status=$?
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
if compgen -G "$reports/*" >/dev/null; then
  echo "== sanitizer reports ($reports)"
  for f in "$reports"/*; do
    echo "-- $f"
    cat "$f"
  done
  exit 1
fi
[[ $status == 0 ]] || exit "$status"

# ---- the fuzz targets, a short run each -----------------------------------------------
seconds=${KV_FUZZ_SECONDS:-20}
if [[ $seconds != 0 ]]; then
  KV_FUZZ_SECONDS=$seconds KV_FUZZ_SEED=${KV_FUZZ_SEED:-1} bash "$here/scripts/fuzz.sh"
else
  not_run "the fuzz targets (KV_FUZZ_SECONDS=0)"
fi

# ---- the suite in a Release build ------------------------------------------------------
release=${KV_RELEASE_BUILD_DIR:-$here/build-release}
echo "== the suite in a Release build ($release)"
cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_WERROR=ON >/dev/null
cmake --build "$release" --parallel "$(nproc)"
(cd "$release" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 </dev/null)

# ---- every build type with both compilers, built only ---------------------------------
[[ ${KV_SKIP_MATRIX:-0} == 1 ]] && not_run "the other build types (KV_SKIP_MATRIX=1)"
if [[ ${KV_SKIP_MATRIX:-0} != 1 ]]; then
  for compiler in gcc clang; do
    for type in Debug Release RelWithDebInfo MinSizeRel; do
      # GCC's Release and RelWithDebInfo are the passes above.
      [[ $compiler == gcc && ( $type == Release || $type == RelWithDebInfo ) ]] && continue
      dir=$here/build-matrix/$compiler-$type
      echo "== $compiler $type, built only ($dir)"
      if [[ $compiler == clang ]]; then cc=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++); else cc=(); fi
      cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DKV_WERROR=ON "${cc[@]}" >/dev/null
      cmake --build "$dir" --parallel "$(nproc)" >"$dir.log" 2>&1 || { tail -n 40 "$dir.log"; exit 1; }
    done
  done
fi

# ---- the Debian package ----------------------------------------------------------------
if [[ ${KV_SKIP_DEB:-0} != 1 ]]; then
  bash "$here/scripts/install-deps.sh" deb || echo "warning: the Debian packaging tools could not be installed" >&2
  if dpkg-query -W -f='${Status}\n' debhelper lintian 2>/dev/null | grep -c 'install ok installed' | grep -qx 2; then
    bash "$here/scripts/build-deb.sh"
  else
    not_run "the Debian package (debhelper or lintian is missing)"
  fi
else
  not_run "the Debian package (KV_SKIP_DEB=1)"
fi

web_pass
