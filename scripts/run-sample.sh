#!/usr/bin/env bash
# Installs every dependency, builds, and starts the issue IX reader on the sample issue.
# Any arguments go to the reader (for example --host=tty).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh"
build=${KV_BUILD_DIR:-$here/build}
exec "$build/reader/kelvarondis9" --issue="$build/issue-ix" "$@"
