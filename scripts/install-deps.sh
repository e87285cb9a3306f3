#!/usr/bin/env bash
# Installs the Debian packages of deps/apt-packages.txt that are missing (as root, or
# through sudo): all of them, or only those of the groups named ("build": what building
# and reading need; "test": the tests, fuzzing and benchmarks). A name with a list of its
# own, deps/apt-packages-NAME.txt (web), installs that list.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wanted=()
if [ $# -eq 0 ]; then
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/deps/apt-packages.txt")
fi
for group in "$@"; do
  if [ -f "$here/deps/apt-packages-$group.txt" ]; then
    mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$here/deps/apt-packages-$group.txt")
    continue
  fi
  found=$(awk -v g="$group" '/^# group: / { current = $3; seen = seen || current == g; next }
                             /^\s*(#|$)/ { next }
                             current == g { print }
                             END { if (!seen) exit 1 }' "$here/deps/apt-packages.txt") ||
    { echo "install-deps.sh: no group $group in deps/apt-packages.txt" >&2; exit 2; }
  mapfile -t -O "${#wanted[@]}" wanted <<<"$found"
done
missing=()
for p in "${wanted[@]}"; do
  [ -n "$p" ] || continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/tmp/kelvarondis-apt.log 2>&1 || { cat /tmp/kelvarondis-apt.log; exit 1; }
