#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten: the page into
# build-web/site/ (index.html and its files) and the replay runner for Node
# (build-web/beatrecall-replay.js), which the `web` tests use.
#   bash tools/web/build.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$here/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Debian's emscripten finds its own Node modules (acorn) through NODE_PATH
# when another Node comes first on PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

jobs=${BR_JOBS:-$(nproc 2>/dev/null || echo 2)}
emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j "$jobs"
