#!/usr/bin/env bash
# tools/setup.sh as a user who lacks packages: without sudo one line with the
# apt-get command and exit 1; with sudo, the non-interactive setting reaches
# apt through env. dpkg-query and sudo are stand-ins that log what they get.
#   setup_check.sh SOURCE_DIR
set -euo pipefail
src=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir "$scratch/bin"
for tool in bash dirname id grep nproc; do ln -s "$(command -v $tool)" "$scratch/bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"  # nothing is installed
chmod 755 "$scratch/bin/dpkg-query"

# Root is never asked to use sudo, so the user is nobody.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)

status=0
"${as_user[@]}" env -i PATH="$scratch/bin" bash "$src/tools/setup.sh" play \
  >"$scratch/out" 2>"$scratch/err" || status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$scratch/err")" -ne 1 ] ||
   ! grep -q '^setup.sh: .*as root run: apt-get update && apt-get install -y --no-install-recommends .*libsdl2-dev' "$scratch/err" ||
   [ -s "$scratch/out" ]; then
  echo "without sudo: status $status, stderr:"; cat "$scratch/err"; echo "stdout:"; cat "$scratch/out"
  exit 1
fi
if grep -q libgtest-dev "$scratch/err"; then
  echo "play asks for a test package:"; cat "$scratch/err"; exit 1
fi

# A sudo that logs its arguments, one call a line, and succeeds.
printf '#!/bin/sh\necho "$*" >>%s/sudo.log\n' "$scratch" >"$scratch/bin/sudo"
chmod 755 "$scratch/bin/sudo"
touch "$scratch/sudo.log"
chmod 666 "$scratch/sudo.log"
"${as_user[@]}" env -i PATH="$scratch/bin" bash "$src/tools/setup.sh" play >/dev/null 2>&1 || true
for call in "env DEBIAN_FRONTEND=noninteractive apt-get update -qq" \
            "env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends build-essential"; do
  if ! grep -q "^$call" "$scratch/sudo.log"; then
    echo "sudo was not called as: $call"; cat "$scratch/sudo.log"; exit 1
  fi
done
echo "setup.sh: no sudo gives one line and status 1; sudo passes DEBIAN_FRONTEND"
