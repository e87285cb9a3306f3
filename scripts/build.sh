#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/ (or $KV_BUILD_DIR), the tests
# included. Arguments go to CMake (-DKV_BUILD_TESTS=OFF builds only the programs).
# KV_DEPS="build" installs only that group of deps/apt-packages.txt (default: all).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck disable=SC2086
bash "$here/scripts/install-deps.sh" ${KV_DEPS:-}
build=${KV_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON -DKV_BUILD_TESTS=ON "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
