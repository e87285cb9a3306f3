#!/usr/bin/env bash
# Builds the Debian packages from a copy of the source tree and checks them:
#   kelvarondis      the programs, the sample issues, the man pages, the desktop entries
#   kelvarondis-web  (Architecture: all) the web reader scripts/build-web.sh makes, which
#                    the installed `kelvarondis-tool web` takes
# with dpkg-buildpackage -us -uc -b (debian/: debhelper, dh with cmake), lintian (any error
# fails), what each package holds, and the installed files at work: the tool of the
# unpacked packages makes a web folder of the installed sample issue.
# The web reader needs emscripten (the web group, which build-web.sh installs); when it
# cannot be built, the script says so and builds kelvarondis alone (the build profile
# pkg.kelvarondis.noweb). KV_DEB_WEB=0 leaves it out on purpose (by default so does the
# test command's KV_SKIP_WEB=1, which skips the browser build). A web reader already
# built (the test command's web pass) is brought up to date, not built again.
# The .debs and the build's files end up in build-deb/ (or $KV_DEB_DIR).
#
#   bash scripts/build-deb.sh &&
#     apt install ./build-deb/kelvarondis_*.deb ./build-deb/kelvarondis-web_*.deb   (as root, or through sudo)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/install-deps.sh" deb
out=${KV_DEB_DIR:-$here/build-deb}
web=${KV_WEB_DIR:-$here/build-web}
rm -rf "$out"
mkdir -p "$out/src"

# The tree as git sees it (tracked and new files, nothing ignored): no build directories.
(cd "$here" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
  tar -xf - -C "$out/src"

# The web reader, where the tree can build it: into the copy, where the package build's
# cmake --install takes it from (build-web/reader).
profiles=()
skip_web=0
[[ ${KV_SKIP_WEB:-0} == 1 ]] && skip_web=1
if [[ ${KV_DEB_WEB:-$((1 - skip_web))} == 0 ]]; then
  echo "build-deb: KV_DEB_WEB=0 (or KV_SKIP_WEB=1): the package kelvarondis-web is left out"
  profiles=(-Ppkg.kelvarondis.noweb)
elif bash "$here/scripts/build-web.sh" >"$out/web.log" 2>&1; then
  mkdir -p "$out/src/build-web"
  cp -R "$web/reader" "$out/src/build-web/reader"
else
  tail -n 20 "$out/web.log" >&2
  echo "build-deb: warning: the web reader could not be built (the log: $out/web.log): the package kelvarondis-web is left out" >&2
  profiles=(-Ppkg.kelvarondis.noweb)
fi

echo "== dpkg-buildpackage ($out)"
(cd "$out/src" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b "${profiles[@]}" >"$out/build.log" 2>&1) ||
  { tail -n 50 "$out/build.log"; echo "build-deb: dpkg-buildpackage failed (the whole log: $out/build.log)" >&2; exit 1; }
deb=$(ls "$out"/kelvarondis_*.deb)
web_deb=$(ls "$out"/kelvarondis-web_*.deb 2>/dev/null || true)

for package in $deb $web_deb; do
  echo "== lintian $(basename "$package")"
  lintian --tag-display-limit 0 "$package" 2>&1 | tee -a "$out/lintian.txt"
done
if grep -q '^E: ' "$out/lintian.txt"; then
  echo "build-deb: lintian found errors" >&2
  exit 1
fi

# What the packages must hold: every program the build installs, each program's man page,
# the sample issues, every desktop entry of packaging/ and the icon; the web reader's page
# and every program of it.
missing=0
want() {  # PACKAGE-CONTENTS PATH
  if ! grep -qx -- "$2" "$1"; then
    echo "build-deb: the package lacks $2" >&2
    missing=1
  fi
}
contents() { dpkg-deb --contents "$1" | awk '{print $NF}' | sed 's|^\./|/|' >"$2"; }
contents "$deb" "$out/contents.txt"
programs=$(cd "$out/src/obj-"*/ && find . -maxdepth 3 -name 'kelvarondis*' -type f -perm -u+x -printf '%f\n' | sort -u)
[[ -n $programs ]] || { echo "build-deb: the package build made no programs" >&2; exit 1; }
for exe in $programs; do
  want "$out/contents.txt" "/usr/bin/$exe"
  want "$out/contents.txt" "/usr/share/man/man1/$exe.1.gz"
done
for entry in "$here"/packaging/*.desktop; do want "$out/contents.txt" "/usr/share/applications/$(basename "$entry")"; done
want "$out/contents.txt" /usr/share/icons/hicolor/scalable/apps/kelvarondis.svg
want "$out/contents.txt" /usr/share/kelvarondis/issue-ix/ZELMORI.PCX
want "$out/contents.txt" /usr/share/kelvarondis/issue-viii/ZELMORI.MOD
if grep -q '^/usr/share/kelvarondis/web' "$out/contents.txt"; then
  echo "build-deb: the package kelvarondis holds the web reader, which is kelvarondis-web's" >&2
  missing=1
fi
if [[ -n $web_deb ]]; then
  contents "$web_deb" "$out/contents-web.txt"
  want "$out/contents-web.txt" /usr/share/kelvarondis/web/reader.html
  for exe in $(cd "$web/reader" && ls ./*.wasm | xargs -n1 basename | sed 's/\.wasm$//'); do
    want "$out/contents-web.txt" "/usr/share/kelvarondis/web/$exe.js"
    want "$out/contents-web.txt" "/usr/share/kelvarondis/web/$exe.wasm"
  done
fi
[[ $missing == 0 ]] || exit 1

# The installed files at work, unpacked as apt would put them: the tool's web verb takes
# the web reader of kelvarondis-web, and without it names that package.
root=$out/root
check_web() {  # EXPECTED-EXIT WHAT
  local status=0
  rm -rf "$out/web-site"
  "$root/usr/bin/kelvarondis-tool" web "$root/usr/share/kelvarondis/issue-ix" "$out/web-site" >"$out/web-verb.txt" 2>&1 || status=$?
  if [[ $status != "$1" ]]; then
    cat "$out/web-verb.txt" >&2
    echo "build-deb: the installed kelvarondis-tool web $2: exit $status, not $1" >&2
    exit 1
  fi
}
dpkg-deb -x "$deb" "$root"
check_web 1 "without kelvarondis-web"
grep -q 'kelvarondis-web' "$out/web-verb.txt" ||
  { cat "$out/web-verb.txt" >&2; echo "build-deb: the installed tool without a web reader does not name kelvarondis-web" >&2; exit 1; }
if [[ -n $web_deb ]]; then
  dpkg-deb -x "$web_deb" "$root"
  check_web 0 "with kelvarondis-web"
  [[ -f $out/web-site/index.html && -f $out/web-site/issue/TARTALOM.TOC ]] ||
    { echo "build-deb: the installed kelvarondis-tool web made no site" >&2; exit 1; }
fi
echo "build-deb: $deb${web_deb:+ $web_deb}"
