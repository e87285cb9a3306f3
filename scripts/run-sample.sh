#!/usr/bin/env bash
# Installs what building and reading need (the group "build" of deps/apt-packages.txt),
# builds the programs (no tests) and starts the issue IX reader on the sample issue.
# Any arguments go to the reader (for example --host=tty).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
KV_DEPS=build bash "$here/scripts/build.sh" -DKV_BUILD_TESTS=OFF
build=${KV_BUILD_DIR:-$here/build}
exec "$build/reader/kelvarondis9" --issue="$build/issue-ix" "$@"
