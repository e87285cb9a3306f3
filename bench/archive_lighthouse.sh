#!/usr/bin/env bash
# Lighthouse on the archive site export writes for the sample issue: installs lighthouse
# (bench/lighthouse/package-lock.json, from npm) into BUILD_DIR/lighthouse, exports the
# issue and runs bench/archive_lighthouse.mjs on it with Debian's Chromium.
#   bench/archive_lighthouse.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
npm_dir=$build/lighthouse
mkdir -p "$npm_dir"
if ! cmp -s "$here/bench/lighthouse/package-lock.json" "$npm_dir/package-lock.json" || [[ ! -d $npm_dir/node_modules ]]; then
  cp "$here/bench/lighthouse/package.json" "$here/bench/lighthouse/package-lock.json" "$npm_dir/"
  # npm install, not ci: a dependency of lighthouse asks for another's "latest", which npm ci
  # takes for a lockfile out of date; install keeps to the lockfile all the same.
  (cd "$npm_dir" && timeout 300 npm install --no-audit --no-fund --ignore-scripts </dev/null >/dev/null)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/kelvarondis-tool" export "$build/issue-ix" "$work/site" >/dev/null
# The module is found beside the script's copy, not the source tree's (no node_modules there).
cp "$here/bench/archive_lighthouse.mjs" "$npm_dir/"
timeout 900 node "$npm_dir/archive_lighthouse.mjs" "$work/site" </dev/null
