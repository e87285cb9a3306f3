#!/usr/bin/env bash
# The magazine for the browser: installs what it needs from Debian (emscripten, binaryen,
# and libxmp's source package, fetched with apt's own lists in build-web/, leaving the
# machine's apt configuration alone), builds the native tree (its fonts and sample issues,
# and the tool that packages them), then the programs as WebAssembly into
# build-web/reader/, and the site into build-web/site/: ix/, viii/, intro/ and index.html.
#   KV_WEB_DIR   the output folder (default build-web)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
web=${KV_WEB_DIR:-$here/build-web}
native=${KV_BUILD_DIR:-$here/build}
# Debian's emcc runs node with Debian's node modules (acorn), whichever node is first on PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

bash "$here/scripts/install-deps.sh"
bash "$here/scripts/install-deps.sh" web
command -v emcc >/dev/null || { echo "build-web: emcc is missing (apt-get install emscripten)" >&2; exit 1; }

# The native tree: the generated fonts, the sample issues and the tool.
cmake -S "$here" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" --parallel "$(nproc)" --target kelvarondis-tool kv_fonts kv_sample_issues kv_issue_ix_rows kv_issue_viii_rows

# libxmp and zlib for the browser, from Debian's source packages of the versions the
# native build uses, fetched by apt with its own lists under build-web/apt.
libs=$web/libs
apt_dir=$web/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
          -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=/var/lib/dpkg/status"
          -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
fetch_source() {  # PACKAGE BINARY-PACKAGE: unpacked into $web/src/PACKAGE
  local version
  if [[ ! -f $apt_dir/lists/.updated ]]; then
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # The machine's own Debian archive (its first deb822 stanza for bookworm, or the first
    # "deb" line of sources.list), as a source archive for these lists only.
    local archive=""
    archive=$(awk '/^URIs:/ { u = $2 } /^Suites:/ && / bookworm( |$)/ && u != "" { print u; exit }' \
      /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [[ -n $archive ]] || archive=$(awk '$1 == "deb" && $0 ~ / bookworm / { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list 2>/dev/null || true)
    [[ -n $archive ]] || { echo "build-web: no Debian bookworm archive in the machine's apt sources" >&2; exit 1; }
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive bookworm main" >"$apt_dir/sources.list"
    apt-get "${apt_opts[@]}" update >/dev/null
    touch "$apt_dir/lists/.updated"
  fi
  version=$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)
  rm -rf "$web/src/$1" "$web/src/$1.dl"
  mkdir -p "$web/src/$1.dl"
  (cd "$web/src/$1.dl" && apt-get "${apt_opts[@]}" source --download-only "$1${version:+=$version}" >/dev/null &&
     dpkg-source -x ./*.dsc "$web/src/$1" >/dev/null)
}
if [[ ! -f $libs/lib/libxmp.a ]]; then
  fetch_source libxmp libxmp-dev
  (cd "$web/src/libxmp" && emconfigure ./configure --disable-shared --enable-static --host=wasm32 --prefix="$libs" >/dev/null &&
     emmake make -j"$(nproc)" >/dev/null && emmake make install >/dev/null)
fi
if [[ ! -f $libs/lib/libz.a ]]; then
  fetch_source zlib zlib1g-dev
  (cd "$web/src/zlib" && CHOST=wasm32 emconfigure ./configure --static --prefix="$libs" >/dev/null &&
     emmake make -j"$(nproc)" libz.a >/dev/null && emmake make install >/dev/null)
fi

# The programs as WebAssembly.
emcmake cmake -S "$here" -B "$web/cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DKV_NATIVE_BUILD="$native" -DKV_WEB_LIBS="$libs" >/dev/null
cmake --build "$web/cmake" --parallel "$(nproc)"
rm -rf "$web/reader"
mkdir -p "$web/reader"
cp "$here/hosts/web/page/reader.html" "$here/hosts/web/page/reader.css" "$web/reader/"
for p in reader/kelvarondis9 reader/kelvarondis8 reader/kelvarondis intro/kelvarondis-intro; do
  cp "$web/cmake/$p.js" "$web/cmake/$p.wasm" "$web/reader/"
done

# The site: both issues and the intro, with their sample issues.
tool=$native/tools/kelvarondis-tool
rm -rf "$web/site"
mkdir -p "$web/site"
"$tool" web "$native/issue-ix" "$web/site/ix" --issue=ix --web-reader="$web/reader"
"$tool" web "$native/issue-viii" "$web/site/viii" --issue=viii --web-reader="$web/reader"
"$tool" web "$native/issue-ix" "$web/site/intro" --intro --web-reader="$web/reader"
cp "$here/hosts/web/page/index.html" "$here/hosts/web/page/index.css" "$web/site/"
echo "build-web: the site is in $web/site (serve it with any static web server)"
