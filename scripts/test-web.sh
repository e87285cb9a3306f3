#!/usr/bin/env bash
# The web reader's tests: builds the site (scripts/build-web.sh), installs puppeteer-core
# from npm into build-web/npm (the versions of tests/web/package-lock.json), and runs
# tests/web/web_test.js in headless Chromium against the native headless programs.
#   KV_WEB_CASE=NAME  run one case only
#   scripts/test-web.sh --setup   only build the site and install puppeteer-core (bench.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
web=${KV_WEB_DIR:-$here/build-web}
native=${KV_BUILD_DIR:-$here/build}
bash "$here/scripts/build-web.sh"
command -v npm >/dev/null || { echo "test-web: npm is missing (apt-get install npm)" >&2; exit 1; }
npm_dir=$web/npm
mkdir -p "$npm_dir"
if ! cmp -s "$here/tests/web/package-lock.json" "$npm_dir/package-lock.json" || [[ ! -d $npm_dir/node_modules ]]; then
  cp "$here/tests/web/package.json" "$here/tests/web/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && timeout 300 npm ci --no-audit --no-fund --ignore-scripts </dev/null >/dev/null)
fi
[[ ${1:-} == --setup ]] && exit 0
echo "== the web reader in headless Chromium"
NODE_PATH=$npm_dir/node_modules timeout 900 node "$here/tests/web/web_test.js" "$web/site" "$native" </dev/null
