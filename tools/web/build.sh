#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten: the page into
# BUILD_DIR/site/ (index.html and its files, to be served as they are) and
# the replay runner for Node (BUILD_DIR/beatrecall-replay.js), which the
# `web` tests use.
#   bash tools/web/build.sh [BUILD_DIR]      (default build-web)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:-$here/build-web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${BR_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian's emscripten finds its own Node modules (acorn) through NODE_PATH
# when another Node comes first on PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# Built and tested with Debian 12's emscripten 3.1.6 and Debian 13's 3.1.69.
# Both packages ship their system libraries built (a frozen cache), so none
# of them is compiled here.
# Every missing tool named at once, with what installs it.
missing=()
for tool in emcmake:emscripten node:nodejs npm:npm cmake:cmake c++:build-essential \
            pkg-config:pkg-config python3:python3; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build.sh: missing tools; install the Debian packages ${missing[*]}" \
       "(bash tools/setup.sh web installs them and builds the page)" >&2
  exit 1
fi
em_version=$({ emcc --version | head -n 1 | grep -o '[0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*' | head -n 1; } || true)
if [ -z "$em_version" ] || [ "$(printf '%s\n' 3.1.6 "$em_version" | sort -V | head -n 1)" != 3.1.6 ]; then
  echo "build.sh: emscripten ${em_version:-of unknown version}; this build needs 3.1.6 or later (Debian 12's or 13's)" >&2
  exit 1
fi
echo "emscripten $em_version"

# The glyph atlas is drawn by the desktop's own text painter and the
# soundfont cut from Debian's, so both come from a native build of the asset
# tools only.
cmake -S "$here" -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DBR_WEB_ASSETS=ON >/dev/null
cmake --build "$out/native" -j "$jobs" --target br_web_glyphs br_web_soundfont br_web_icons
assets=$out/native/web-assets

# The synthesizer for the page, from npm as the lockfile pins it.
web_tools=$here/tools/web
if [ ! -f "$web_tools/node_modules/.package-lock.json" ] ||
   [ "$web_tools/package-lock.json" -nt "$web_tools/node_modules/.package-lock.json" ]; then
  (cd "$web_tools" && npm ci --no-audit --no-fund --loglevel=error)
fi

emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release -DBR_WEB_ASSETS_DIR="$assets" >/dev/null
cmake --build "$out" -j "$jobs"

site=$out/site
rm -rf "$site"
mkdir -p "$site"
page=$here/src/app/web/page
synth=$web_tools/node_modules/js-synthesizer
cp "$page/index.html" "$page/page.js" "$page/manifest.json" "$out/beatrecall.js" "$out/beatrecall.wasm" \
   "$out/beatrecall.data" "$site/"
cp "$synth/dist/js-synthesizer.min.js" "$site/js-synthesizer.js"
# Its worklet, quiet: its status only when it changes.
node "$web_tools/quiet_worklet.cjs" "$synth/dist/js-synthesizer.worklet.min.js" "$site/js-synthesizer.worklet.js"
cp "$synth/LICENSE" "$site/LICENSE.js-synthesizer.txt"
cp "$synth/externals/libfluidsynth-2.4.6.js" "$site/libfluidsynth.js"
cp "$synth/externals/LICENSE.fluidsynth.txt" "$site/"
cp "$assets/beatrecall-gm.sf2" "$assets/beatrecall-gm.sf2.LICENSE" "$site/"
cp "$assets/favicon-32.png" "$assets/icon-192.png" "$assets/icon-512.png" "$assets/icon-maskable-512.png" "$site/"
# The offline copy's worker: the site's files and a version that is the hash
# of them all, so that any change of the build replaces the cache.
files=$(cd "$site" && ls | sort)
version=$(cd "$site" && cat $files | sha256sum | cut -c1-16)
list=$(printf '"%s",' $files)
sed -e "s/@BR_VERSION@/$version/" -e "s/@BR_FILES@/[${list%,}]/" "$page/service-worker.js" > "$site/service-worker.js"
echo "The page: $site (serve it with: cd $site && python3 -m http.server --bind 127.0.0.1)"
