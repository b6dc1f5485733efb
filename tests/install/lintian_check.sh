#!/usr/bin/env bash
# The .deb as Debian's archive would judge it: cpack -G DEB, then
# lintian -I --pedantic; any E: (error) or W: (warning) tag fails. The
# remaining I: and P: tags are printed. Skipped (77) without lintian.
#   lintian_check.sh BUILD_DIR SCRATCH
set -euo pipefail
build=$1
scratch=$2
command -v lintian >/dev/null || { echo "lintian is not installed"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch"
# Under the umask a Debian 13 user's login shell gives: the package's modes
# must not follow it (lintian's non-standard-dir-perm).
(umask 0002 && cd "$build" && cpack -G DEB -B "$scratch" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/*.deb)
status=0
lintian -I --pedantic --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
echo "lintian $(lintian --version | sed 's/^Lintian v//') on $(basename "$deb") (exit $status):"
cat "$scratch/lintian.log"
grep -q '^[A-Z]: ' "$scratch/lintian.log" || echo "lintian: no tags"
if grep -q '^[EW]: ' "$scratch/lintian.log"; then
  echo "lintian reports errors or warnings"
  exit 1
fi
# lintian exits non-zero for E: tags and for its own failures alike.
[ "$status" -eq 0 ] || exit 1
rm -rf "$scratch"
