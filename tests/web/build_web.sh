#!/bin/bash
# build_web.sh SOURCE_DIR BUILD_DIR: builds the web preset (the page and the
# driver for Node) into BUILD_DIR, inside the native build tree, for the
# tests that use them; the source tree stays untouched. Skips where
# Emscripten or Node is missing. The first build on a machine can also fill
# Emscripten's cache of system libraries: minutes.
set -eu -o pipefail
src=${1:?usage: build_web.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: build_web.sh SOURCE_DIR BUILD_DIR}
cmake=${CMAKE:-cmake}
for tool in em++ node; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (apt-get install emscripten)"; exit 77; }
done
cd "$src"
"$cmake" --preset web -B "$build" >/dev/null
"$cmake" --build "$build"
