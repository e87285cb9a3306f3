#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree and checks it:
#   dpkg-buildpackage -us -uc -b   (debian/: debhelper, dh with cmake)
#   lintian                        (any error fails)
#   the package's contents         (every program, sample issue, man page, desktop entry, the icon)
# The .deb and the build's files end up in build-deb/ (or $KV_DEB_DIR).
#
#   bash scripts/build-deb.sh && sudo apt install ./build-deb/kelvarondis_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/install-deps.sh" deb
out=${KV_DEB_DIR:-$here/build-deb}
rm -rf "$out"
mkdir -p "$out/src"

# The tree as git sees it (tracked and new files, nothing ignored): no build directories.
(cd "$here" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
  tar -xf - -C "$out/src"

echo "== dpkg-buildpackage ($out)"
(cd "$out/src" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) ||
  { tail -n 50 "$out/build.log"; echo "build-deb: dpkg-buildpackage failed (the whole log: $out/build.log)" >&2; exit 1; }
deb=$(ls "$out"/kelvarondis_*.deb)

echo "== lintian $(basename "$deb")"
lintian --tag-display-limit 0 "$deb" 2>&1 | tee "$out/lintian.txt"
if grep -q '^E: ' "$out/lintian.txt"; then
  echo "build-deb: lintian found errors" >&2
  exit 1
fi

# What the package must hold: every program the build installs, each program's man page,
# the sample issues, every desktop entry of packaging/ and the icon.
dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$out/contents.txt"
missing=0
want() {
  if ! grep -qx -- "$1" "$out/contents.txt"; then
    echo "build-deb: the package lacks $1" >&2
    missing=1
  fi
}
programs=$(cd "$out/src/obj-"*/ && find . -maxdepth 3 -name 'kelvarondis*' -type f -perm -u+x -printf '%f\n' | sort -u)
[[ -n $programs ]] || { echo "build-deb: the package build made no programs" >&2; exit 1; }
for exe in $programs; do
  want "/usr/bin/$exe"
  want "/usr/share/man/man1/$exe.1.gz"
done
for entry in "$here"/packaging/*.desktop; do want "/usr/share/applications/$(basename "$entry")"; done
want /usr/share/icons/hicolor/scalable/apps/kelvarondis.svg
want /usr/share/kelvarondis/issue-ix/ZELMORI.PCX
want /usr/share/kelvarondis/issue-viii/ZELMORI.MOD
[[ $missing == 0 ]] || exit 1
echo "build-deb: $deb"
