#!/usr/bin/env bash
# Makes the README's screenshots: each replay script of tests/screens runs
# through beatrecall-replay --frames, and its last frame, enlarged 2x pixel
# for pixel, becomes docs/screens/NAME.png. The same build and font package
# give the same files again; font-package names the font package, for the
# tests that hold the committed screens against new ones.
#   tools/gen/make_screens.sh [BUILD_DIR [OUT_DIR]]   (defaults: build, docs/screens)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$here/docs/screens}
replay=$build/beatrecall-replay
enlarge=$build/br_enlarge_png
for tool in "$replay" "$enlarge"; do
  [ -x "$tool" ] || { echo "make_screens: $tool is missing; build it first" >&2; exit 2; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for name in title recall_listen input_game game_over; do
  # A fresh directory each: no hiscore.sav from elsewhere reaches the title.
  run=$work/$name
  mkdir -p "$run"
  (cd "$run" && "$replay" --trace /dev/null --frames frames "$here/tests/screens/$name.script")
  last=$(ls "$run/frames" | sort | tail -n 1)
  [ -n "$last" ] || { echo "make_screens: $name.script presented no frame" >&2; exit 1; }
  "$enlarge" 2 "$run/frames/$last" "$out/$name.png"
  echo "$out/$name.png (frame $last)"
done
# The pictures hold the glyphs of this font package: whoever compares with
# them needs the same one.
dpkg-query -W -f='${Package} ${Version}\n' fonts-noto-cjk >"$out/font-package"
echo "$out/font-package: $(cat "$out/font-package")"
