#!/usr/bin/env bash
# The library at scale: a generated collection (bench/library_gen.py: ISSUES issues of 40
# articles, made with new and build) published with `kelvarondis-tool library`, then
#   the whole publish: wall time and peak memory (GNU time), the site's size;
#   a two-word query in headless Chromium from file:// (bench/library_query.js): bytes
#     loaded and time to results;
#   publishing again after one issue changed (one article longer, the issue built again).
# At most 4 cores: the generator's builds run 4 at a time, the publish on one core.
#   bench/library_bench.sh BUILD WORK [ISSUES]
# BUILD holds tools/kelvarondis-tool; WORK (made when missing, some 4 GB for 1000 issues)
# keeps the generated issues between runs. NODE_PATH must lead to puppeteer-core.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$2
issues=${3:-1000}
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The tool copied once: the library republishes every issue made by another tool.
cp "$build/tools/kelvarondis-tool" "$work/kelvarondis-tool"
tool=$work/kelvarondis-tool
gen=$work/gen-$issues
site=$work/site-$issues

echo "the collection: $issues issues (bench/library_gen.py, 4 jobs)"
start=$(date +%s)
taskset -c 0-3 python3 "$here/bench/library_gen.py" "$tool" "$gen" "$issues" 4
echo "  made in $(($(date +%s) - start)) s (or kept from an earlier run)"
find "$gen/src" -path '*/texts/*.txt' -printf '%s\n' | awk '{ n++; b += $1 } END { printf "  texts: %d, %.0f MiB\n", n, b / 1048576 }'

publish() {  # LABEL: one run of the library, its time and peak memory
  local log=$work/publish-$1.log
  /usr/bin/time -f "%e %M" -o "$work/time-$1" taskset -c 0 "$tool" library --list="$gen/list.txt" "$site" >"$log" || true
  read -r seconds kib <"$work/time-$1"
  echo "$1: $seconds s, peak memory $((kib / 1024)) MiB; $(tail -1 "$log")"
}

rm -rf "$site"
publish "the whole publish"
echo "the site: $(du -sb "$site" | cut -f1 | numfmt --to=iec) in $(find "$site" -type f | wc -l) files;" \
  "the search index (search/): $(du -sb "$site/search" | cut -f1 | numfmt --to=iec) in $(find "$site/search" -type f | wc -l) parts;" \
  "the saved words (issues/*/.words): $(find "$site/issues" -maxdepth 2 -name .words -printf '%s\n' | awk '{ b += $1 } END { print b }' | numfmt --to=iec)"
echo "the largest parts: $(find "$site/search" -type f -printf '%s %P\n' | sort -rn | head -3 | tr '\n' ' ')"

echo "two-word queries in headless Chromium (goals: under 200 KB loaded and under 50 ms)"
mapfile -t queries <"$gen/queries.txt"
node "$here/bench/library_query.js" "$site" "${queries[@]}" | sed 's/^/  /' ||
  echo "  (no puppeteer-core: NODE_PATH must lead to it; bash scripts/test-web.sh --setup installs it)"

publish "publishing again, nothing changed"
# One article of the middle issue grows by a paragraph; the issue is built again.
middle=$(printf '%04d' $((issues / 2)))
printf '\nZsombor kakukkf\xc5\xb1 %s bar\xc3\xa1ts\xc3\xa1ga.\n' "$(date +%s)" >>"$gen/src/$middle/texts/a021.txt"
rm -rf "$gen/issues/$middle"
"$tool" build "$gen/src/$middle" "$gen/issues/$middle" >/dev/null 2>&1
publish "publishing again after one issue changed"
grep -c ': unchanged' "$work/publish-publishing again after one issue changed.log" | sed 's/^/  issues unchanged: /'
