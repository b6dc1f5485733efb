#!/usr/bin/env bash
# tools/setup.sh as a user who lacks packages: without sudo, and with a sudo
# that fails, one line with the apt-get command (after sudo's own words) and
# exit 1; without a terminal sudo is asked with -n; with a working sudo, the
# non-interactive setting reaches apt through env. dpkg-query and sudo are
# stand-ins that log what they get.
#   setup_check.sh SOURCE_DIR
set -euo pipefail
src=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The script is copied out: the checkout may lie where the other user cannot
# go (/root is 0700 on Debian).
chmod 755 "$scratch"
mkdir -p "$scratch/bin" "$scratch/src/tools"
cp "$src/tools/setup.sh" "$scratch/src/tools/"
chmod -R a+rX "$scratch/src"
for tool in bash dirname id grep nproc sed head; do ln -s "$(command -v $tool)" "$scratch/bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"  # nothing is installed
chmod 755 "$scratch/bin/dpkg-query"

# Root is never asked to use sudo, so the user is nobody. setsid leaves the
# run without a controlling terminal, as CI has none.
as_user=(setsid -w)
[ "$(id -u)" -ne 0 ] || as_user+=(setpriv --reuid 65534 --regid 65534 --clear-groups)
play() {  # play OUT ERR [NAME=VALUE...]: setup.sh play as that user; its status in $status
  status=0
  local out=$1 err=$2
  shift 2
  # Another host's display by default: the check for one passes.
  "${as_user[@]}" env -i PATH="$scratch/bin" DISPLAY=elsewhere:0 "$@" \
    bash "$scratch/src/tools/setup.sh" play >"$out" 2>"$err" || status=$?
}
hint='^setup.sh: .*as root run: apt-get update && apt-get install -y --no-install-recommends .*libsdl2-dev'

play "$scratch/out" "$scratch/err"
if [ "$status" -ne 1 ] || [ "$(wc -l <"$scratch/err")" -ne 1 ] || ! grep -q "$hint" "$scratch/err" ||
   [ -s "$scratch/out" ]; then
  echo "without sudo: status $status, stderr:"; cat "$scratch/err"; echo "stdout:"; cat "$scratch/out"
  exit 1
fi
if grep -q libgtest-dev "$scratch/err"; then
  echo "play asks for a test package:"; cat "$scratch/err"; exit 1
fi

# A sudo that logs its arguments, one call a line, and then fails as sudo
# does for a user without rights, or succeeds.
touch "$scratch/sudo.log"
chmod 666 "$scratch/sudo.log"
stand_in_sudo() {  # stand_in_sudo STATUS
  printf '#!/bin/sh\necho "$*" >>%s/sudo.log\n[ %s -eq 0 ] || echo "sudo: a password is required" >&2\nexit %s\n' \
    "$scratch" "$1" "$1" >"$scratch/bin/sudo"
  chmod 755 "$scratch/bin/sudo"
}

stand_in_sudo 1
play "$scratch/out" "$scratch/err"
if [ "$status" -ne 1 ] || [ "$(wc -l <"$scratch/err")" -ne 2 ] ||
   ! head -n 1 "$scratch/err" | grep -q '^sudo: ' || ! tail -n 1 "$scratch/err" | grep -q "$hint" ||
   [ "$(cat "$scratch/sudo.log")" != "-n env DEBIAN_FRONTEND=noninteractive true" ]; then
  echo "with a failing sudo: status $status, stderr:"; cat "$scratch/err"; echo "sudo got:"
  cat "$scratch/sudo.log"
  exit 1
fi

: >"$scratch/sudo.log"
stand_in_sudo 0
play /dev/null /dev/null
for call in "-n env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq" \
            "-n env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends build-essential"; do
  if ! grep -q -- "^$call" "$scratch/sudo.log"; then
    echo "sudo was not called as: $call"; cat "$scratch/sudo.log"; exit 1
  fi
done

# No display, or one whose socket is not there: one line at once, before
# anything is looked up or installed.
free=900  # a local display that no server holds now
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done
for display in DISPLAY= "DISPLAY=:$free" "DISPLAY= WAYLAND_DISPLAY=no-such-wayland"; do
  : >"$scratch/sudo.log"
  printf '#!/bin/sh\necho dpkg-query >>%s/sudo.log\nexit 1\n' "$scratch" >"$scratch/bin/dpkg-query"
  # shellcheck disable=SC2086
  play "$scratch/out" "$scratch/err" $display XDG_RUNTIME_DIR="$scratch"
  if [ "$status" -ne 1 ] || [ "$(wc -l <"$scratch/err")" -ne 1 ] || [ -s "$scratch/out" ] ||
     ! grep -q '^setup.sh: no display to play on: .*(bash tools/setup.sh test needs no display)$' "$scratch/err" ||
     [ -s "$scratch/sudo.log" ]; then
    echo "with $display: status $status, stderr:"; cat "$scratch/err"; echo "looked up:"; cat "$scratch/sudo.log"
    exit 1
  fi
done
echo "setup.sh: no sudo, or a failing one, gives the apt-get line and status 1; sudo -n passes DEBIAN_FRONTEND; no display stops play at once"
