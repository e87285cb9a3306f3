#!/usr/bin/env bash
# export on a lattice of menus: LEVELS menus, each with two submenu entries to the next,
# the last with one article, so that 2^(LEVELS-1) ways lead to the bottom. Each menu is
# published once, so time, memory and the site grow with the table, not with the ways.
# The issue is made by `new` and `build` from an issue.toml with that table.
#   bench/export_lattice.sh [BUILD_DIR]
# Prints one line per size: wall time, peak resident size (GNU time's %M), the site's
# size, and the time against 10 levels' (linear growth: about LEVELS / 10).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tool=$build/tools/kelvarondis-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" new "$work/src" >/dev/null 2>&1
base_toml=$work/base.toml
# The example's [issue] table and its files, without its entries and its parent table.
awk '/^\[\[entry\]\]/ { skip = 1; next } /^\[\[file\]\]/ { skip = 0 } /^\[/ && !/^\[\[entry\]\]/ { skip = 0 }
     /^parents *=/ { next } !skip { print }' "$work/src/issue.toml" >"$base_toml"

first_seconds=
for levels in ${KV_LATTICE_LEVELS:-10 20 40}; do
  src=$work/src-$levels
  cp -r "$work/src" "$src"
  {
    cat "$base_toml"
    index=1
    for ((menu = 1; menu <= levels; ++menu)); do
      for k in 1 2; do
        printf '\n[[entry]]\nindex = %d\nmenu = %d\nkind = "submenu"\ntitle = "Tov\xc3\xa1bb %d/%d"\ntarget = "%d"\n' \
          "$index" "$menu" "$menu" "$k" "$((menu + 1))"
        index=$((index + 1))
      done
    done
    printf '\n[[entry]]\nindex = %d\nmenu = %d\nkind = "article"\ntitle = "Az alja"\ntarget = '"'"'DAT\\BEKOSZ.DAT'"'"'\nsource = "texts/bekosz.txt"\n' \
      "$index" "$((levels + 1))"
    printf '\n[[entry]]\nindex = 100\nmenu = 1\nkind = "exit"\ntitle = "Kil\xc3\xa9p\xc3\xa9s"\n'
  } >"$src/issue.toml"
  "$tool" build "$src" "$work/issue-$levels" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
  rm -rf "$work/site"
  /usr/bin/time -f '%e %M' -o "$work/time" "$tool" export "$work/issue-$levels" "$work/site" >/dev/null
  read -r seconds kib <"$work/time"
  site_kib=$(du -sk "$work/site" | cut -f1)
  index_kib=$(( $(stat -c %s "$work/site/index.html") / 1024 ))
  first_seconds=${first_seconds:-$seconds}
  awk -v l="$levels" -v s="$seconds" -v k="$kib" -v site="$site_kib" -v idx="$index_kib" -v f="$first_seconds" 'BEGIN {
    printf "%2d levels (%3d entries): %6.2f s, peak %6.1f MiB, site %5d KiB (index.html %3d KiB); time / 10 levels %.2f\n",
      l, 2 * l + 2, s, k / 1024, site, idx, (f > 0 ? s / f : 0) }'
done
