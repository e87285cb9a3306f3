#!/usr/bin/env bash
# Installs what building and reading need (the group "build" of deps/apt-packages.txt),
# builds the programs (without the tests, unless the build tree has them already) and
# starts the issue IX reader on the sample issue.
# Any arguments go to the reader (for example --host=tty).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$here/build}
# Only the programs, unless the build tree already has the tests: it keeps them, so ctest
# there goes on finding them.
tests=OFF
grep -q '^KV_BUILD_TESTS:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null && tests=ON
KV_DEPS=build bash "$here/scripts/build.sh" -DKV_BUILD_TESTS=$tests
exec "$build/reader/kelvarondis9" --issue="$build/issue-ix" "$@"
