#!/usr/bin/env bash
# The tool's memory on large and endless inputs: the peak resident size (GNU time's %M) of
# each verb on a 50 MB article, a 4 GiB sparse PCX, an over-large module and /dev/zero,
# against a limit of 64 MiB (the tool reads in bounded pieces: its own data is a few MiB).
#   bench/tool_memory.sh [BUILD_DIR]
# Prints one line per case: the peak, the limit and their ratio.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tool=$build/tools/kelvarondis-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit_kib=$((64 * 1024))

# measure NAME ARGS...: runs the tool, prints its peak resident size.
measure() {
  local name=$1
  shift
  local rc=0
  /usr/bin/time -f %M -o "$work/rss" "$tool" "$@" >/dev/null 2>"$work/err" || rc=$?
  tail -n 1 "$work/rss" | awk -v n="$name" -v l="$limit_kib" -v rc="$rc" '{
    printf "%-44s %8.1f MiB (limit %d MiB, exit %d): ratio %.2f %s\n", n, $1 / 1024, l / 1024, rc, $1 / l,
      ($1 <= l ? "MET" : "MISSED") }'
}

# A 50 MB article of 80-character lines, in an issue of its own.
cp -r "$build/issue-ix" "$work/issue"
awk 'BEGIN { line = sprintf("%80s", ""); gsub(/ /, "a", line); for (i = 0; i < 610000; ++i) printf "%s\r\n", line }' \
  >"$work/issue/DAT/BEVEZ.DAT"
# A PCX of 4 GiB less one byte: a header, then holes.
head -c 128 "$build/issue-ix/GFX/GFX4.PCX" >"$work/big.pcx"
truncate -s $((4 * 1024 * 1024 * 1024 - 1)) "$work/big.pcx"
# A module one byte over the 16 MiB the intro loads.
truncate -s $((16 * 1024 * 1024 + 1)) "$work/issue/ZELMORI.MOD"

measure "check, a 50 MB article, a 16 MiB+1 module" check "$work/issue"
measure "decode, a 50 MB article" decode "$work/issue/DAT/BEVEZ.DAT" /dev/null
measure "png, a 4 GiB sparse PCX" png "$work/big.pcx" "$work/big.png"
measure "encode, /dev/zero as the text" encode /dev/zero "$work/OUT.DAT"
ln -sf /dev/zero "$work/issue/RODO9.CFG"
measure "check, RODO9.CFG a link to /dev/zero" check "$work/issue"
