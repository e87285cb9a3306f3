#!/usr/bin/env bash
# Installs every Debian package of deps/apt-packages.txt that is missing (as root, or through sudo).
# With a group name (web), the packages of deps/apt-packages-GROUP.txt instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
list=$here/deps/apt-packages${1:+-$1}.txt
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$list")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/tmp/kelvarondis-apt.log 2>&1 || { cat /tmp/kelvarondis-apt.log; exit 1; }
