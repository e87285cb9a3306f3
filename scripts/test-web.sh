#!/usr/bin/env bash
# The web reader's tests: builds the site (scripts/build-web.sh, which installs the web group
# of deps/apt-packages-web.txt: emscripten, Chromium's and Firefox ESR's Debian packages),
# installs the npm packages of tests/web/package-lock.json (puppeteer-core, axe-core) into
# build-web/npm, and runs every tests/web/*_test.js in headless Chromium and in headless
# Firefox through tests/web/harness.js, which prints one table: a row per case, a column per
# browser.
#   KV_WEB_CASE=TEXT             run only the cases whose name contains TEXT
#   KV_WEB_BROWSERS=chromium     run in these browsers only (default: chromium,firefox)
#   scripts/test-web.sh FILE...  run these test files only
#   scripts/test-web.sh --setup  only build the site and install the npm packages (bench.sh)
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
if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/tests/web/*_test.js); fi
echo "== the web reader in headless Chromium and Firefox: ${files[*]##*/}"
KV_WEB_SITE=$web/site KV_WEB_READER=$web/reader KV_BUILD_DIR=$native KV_WEB_SCRATCH=$web/scratch \
  NODE_PATH=$npm_dir/node_modules timeout 1200 node "$here/tests/web/harness.js" "${files[@]}" </dev/null
