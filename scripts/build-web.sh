#!/usr/bin/env bash
# The magazine for the browser: installs what it needs from Debian (emscripten, binaryen,
# and libxmp's source package, fetched with apt's own lists in build-web/, leaving the
# machine's apt configuration alone), builds the native tree (its fonts and sample issues,
# and the tool that packages them), then the programs as WebAssembly into
# build-web/reader/, and the site into build-web/site/: ix/, viii/, intro/ and index.html.
#   KV_WEB_DIR   the output folder (default build-web)
#   KV_NO_INSTALL=1  install nothing (the packages are there)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
web=${KV_WEB_DIR:-$here/build-web}
native=${KV_BUILD_DIR:-$here/build}
# Debian's emcc runs node with Debian's node modules (acorn), whichever node is first on PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

if [[ ${KV_NO_INSTALL:-0} != 1 ]]; then
  bash "$here/scripts/install-deps.sh"
  bash "$here/scripts/install-deps.sh" web
fi
command -v emcc >/dev/null || { echo "build-web: emcc is missing (apt-get install emscripten)" >&2; exit 1; }

# The native tree: the generated fonts, the sample issues and the tool.
cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" --parallel "$(nproc)" --target kelvarondis-tool kv_fonts kv_sample_issues

# libxmp for the browser, from Debian's source package of the libxmp the native build uses.
xmp=$web/xmp
if [[ ! -f $xmp/inst/lib/libxmp.a ]]; then
  apt_dir=$web/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$xmp"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt_dir/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
            -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=/var/lib/dpkg/status"
            -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" update >/dev/null
  version=$(dpkg-query -W -f='${source:Version}' libxmp-dev 2>/dev/null || true)
  rm -rf "$xmp/src"
  (cd "$xmp" && apt-get "${apt_opts[@]}" source --download-only "libxmp${version:+=$version}" >/dev/null &&
     dpkg-source -x libxmp_*.dsc src >/dev/null)
  (cd "$xmp/src" && emconfigure ./configure --disable-shared --enable-static --host=wasm32 --prefix="$xmp/inst" >/dev/null &&
     emmake make -j"$(nproc)" >/dev/null && emmake make install >/dev/null)
fi

# The programs as WebAssembly.
emcmake cmake -S "$here" -B "$web/cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DKV_NATIVE_BUILD="$native" -DKV_WEB_XMP="$xmp/inst" >/dev/null
cmake --build "$web/cmake" --parallel "$(nproc)"
rm -rf "$web/reader"
mkdir -p "$web/reader"
cp "$here/hosts/web/page/reader.html" "$web/reader/"
for p in reader/kelvarondis9 reader/kelvarondis8 intro/kelvarondis-intro; do
  cp "$web/cmake/$p.js" "$web/cmake/$p.wasm" "$web/reader/"
done

# The site: both issues and the intro, with their sample issues.
tool=$native/tools/kelvarondis-tool
rm -rf "$web/site"
mkdir -p "$web/site"
"$tool" web "$native/issue-ix" "$web/site/ix" --issue=ix --web-reader="$web/reader"
"$tool" web "$native/issue-viii" "$web/site/viii" --issue=viii --web-reader="$web/reader"
"$tool" web "$native/issue-ix" "$web/site/intro" --intro --web-reader="$web/reader"
cp "$here/hosts/web/page/index.html" "$web/site/index.html"
echo "build-web: the site is in $web/site (serve it with any static web server)"
