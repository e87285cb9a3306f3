#!/usr/bin/env bash
# Installs what building and reading need (the group "build" of deps/apt-packages.txt),
# builds the programs (without the tests, unless the build tree has them already) and
# starts the issue IX reader on a copy of the sample issue (build/reading/issue-ix).
# Any arguments go to the reader (for example --host=tty).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$here/build}
# Only the programs, unless the build tree already has the tests: it keeps them, so ctest
# there goes on finding them.
tests=OFF
grep -q '^KV_BUILD_TESTS:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null && tests=ON
KV_DEPS=build bash "$here/scripts/build.sh" -DKV_BUILD_TESTS=$tests
# The reader reads its own copy of the sample issue, so the settings it saves stay out of
# the sample the tests read; refreshed from the sample each time, a saved settings file kept.
copy=$build/reading/issue-ix
mkdir -p "$copy"
cp -R "$build/issue-ix/." "$copy/"
exec "$build/reader/kelvarondis9" --issue="$copy" "$@"
