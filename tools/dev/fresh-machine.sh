#!/usr/bin/env bash
# The README's two commands on a fresh Debian system of RELEASE, made with
# debootstrap --variant=minbase from the host's Debian mirror:
#   1. a user with no sudo, then one sudo refuses: `setup.sh play` prints the
#      apt-get line and exits 1;
#   2. a user with sudo: `setup.sh play` without a display stops at once with
#      one line; with a display it cannot reach it installs the game's
#      packages through sudo and builds the game, which exits 1;
#   3. root, with the checkout in /root: `setup.sh test`, every stage; then
#      the user with sudo through a login shell (its umask printed, 0002 set
#      where the chroot's PAM gives another): the README's .deb recipe with
#      -Werror, and lintian on the package;
#   4. the user with sudo: `setup.sh play` under Xvfb; the title in its window
#      must be, pixel for pixel, the replay runner's first title frame; then
#      the window is asked to close and the game must exit 0; where the font
#      package is the one docs/screens was made with, it must also be the
#      README's title.png.
# Each step's time goes into the summary. The checkout's HEAD is cloned (not
# its uncommitted changes). Run as root; the new system is removed at the end,
# the log and the pictures stay in build-fresh-RELEASE/.
#   tools/dev/fresh-machine.sh RELEASE      (bookworm, trixie, or 12, 13)
# BR_FRESH_BASE=FILE.tar unpacks a minbase system made before instead of
# running debootstrap (for repeated tries; CI makes a new one each time).
# BR_FRESH_TEST_ENV="NAME=VALUE ..." is passed to the root's setup.sh test;
# by default "BR_SKIP_SANITIZERS=1": the sanitizer and fuzz stages, which the
# host's own test run has, would double the pass (BR_FRESH_TEST_ENV= runs all);
# BR_FRESH_KEEP=1 leaves the system in place (unmounted) to look into.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
case "${1:-}" in
  12 | bookworm) release=bookworm ;;
  13 | trixie) release=trixie ;;
  *) echo "usage: tools/dev/fresh-machine.sh bookworm|trixie" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine.sh: debootstrap and chroot need root" >&2
  exit 1
fi

out=$here/build-fresh-$release
rm -rf "$out"
mkdir -p "$out"
log=$out/log
work=$(mktemp -d /var/tmp/beatrecall-fresh.XXXXXX)
root=$work/root
mkdir "$root"

mounted() { grep -q " $root/" /proc/self/mounts; }
cleanup() {
  # What the runs left behind inside (a sound server, an X server) holds the
  # mounts: those processes, and only those, are ended.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  sleep 1
  for m in dev sys proc; do
    mountpoint -q "$root/$m" && umount -R "$root/$m" 2>/dev/null || true
  done
  if mounted; then
    echo "fresh-machine.sh: mounts under $root remain; not removing it" >&2
  elif [ -n "${BR_FRESH_KEEP:-}" ]; then
    echo "fresh-machine.sh: the system stays in $root" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

say() { echo "fresh-machine.sh: $*" | tee -a "$log"; }
fail() {
  say "FAILED: $*"
  echo "--- the end of $log:" >&2
  tail -n 60 "$log" >&2
  exit 1
}
times=()
step_start() { step=$1; started=$SECONDS; say "$step ..."; }
step_done() {
  times+=("$(printf '%-52s %4d s  %s' "$step" $((SECONDS - started)) "$1")")
  say "$step: $1 ($((SECONDS - started)) s)"
}

# The host's Debian mirror, from its apt sources (deb822 or one-line form).
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's|^URIs: *\(.*/debian\)/*$|\1|p' | head -n 1)
[ -n "$mirror" ] || mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  sed -n 's|^deb  *\(\[[^]]*\]  *\)\{0,1\}\([^ ]*/debian\)/* .*|\2|p' | head -n 1)
[ -n "$mirror" ] || { echo "fresh-machine.sh: no Debian mirror in the host's apt sources" >&2; exit 1; }

step_start "minbase $release from $mirror"
if [ -n "${BR_FRESH_BASE:-}" ]; then
  tar -C "$root" -xf "$BR_FRESH_BASE"
  step_done "unpacked $BR_FRESH_BASE"
else
  if ! command -v debootstrap >/dev/null; then
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends debootstrap >>"$log" 2>&1
  fi
  debootstrap --variant=minbase "$release" "$root" "$mirror" >>"$log" 2>&1 || fail "debootstrap"
  step_done "debootstrap"
fi
grep -q "VERSION_CODENAME=$release" "$root/etc/os-release" || fail "the new system is not $release"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A host behind a proxy that re-signs TLS trusts its certificate for Node
# through NODE_EXTRA_CA_CERTS; npm inside needs the same to reach its registry.
node_ca=
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$root/etc/host-node-ca.crt"
  node_ca=NODE_EXTRA_CA_CERTS=/etc/host-node-ca.crt
fi
# The system is thrown away at the end: dpkg's syncs would protect nothing
# (Debian's own build chroots skip them the same way).
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
# As an installed system has it: the chroot shares the host's name, which
# sudo looks up.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts"
mount -t proc proc "$root/proc"
for m in sys dev; do
  mount --rbind "/$m" "$root/$m"
  mount --make-rslave "$root/$m"
done

in_root() {  # in_root USER COMMAND: a login-like clean environment
  local user=$1 home=/root; shift
  [ "$user" = root ] || home=/home/$user
  chroot "$root" setpriv --reuid "$user" --regid "$user" --init-groups \
    env -i HOME="$home" USER="$user" LOGNAME="$user" TERM=dumb $node_ca \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games \
    bash -c "cd && $1"
}
clone_for() {  # clone_for USER: the checkout in the user's home, theirs
  local home=/root
  [ "$1" = root ] || { home=/home/$1; chroot "$root" useradd -m -s /bin/bash "$1"; }
  git clone -q "$here" "$root$home/beatrecall"
  chroot "$root" chown -R "$1:" "$home/beatrecall"
}
clone_for root
clone_for guest
clone_for player

# 1. Without sudo, and with a sudo that does not let the user in (a display
# named, so that play goes on to its packages).
step_start "no sudo: play as guest"
status=0
in_root guest "cd beatrecall && DISPLAY=unreachable.invalid:0 bash tools/setup.sh play" >"$out/guest.out" 2>"$out/guest.err" || status=$?
cat "$out/guest.out" "$out/guest.err" >>"$log"
[ "$status" -eq 1 ] && [ "$(wc -l <"$out/guest.err")" -eq 1 ] &&
  grep -q '^setup.sh: packages missing and no sudo; as root run: apt-get update && apt-get install' "$out/guest.err" ||
  fail "guest without sudo: status $status"
step_done "status 1, one line: $(cut -c1-60 "$out/guest.err")..."

step_start "sudo without rights: play as guest"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get -qq update >>"$log" 2>&1
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get -qq install -y --no-install-recommends sudo >>"$log" 2>&1 ||
  fail "installing sudo"
echo 'player ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/player"
chmod 440 "$root/etc/sudoers.d/player"
status=0
in_root guest "cd beatrecall && DISPLAY=unreachable.invalid:0 bash tools/setup.sh play" >"$out/guest.out" 2>"$out/guest.err" || status=$?
cat "$out/guest.out" "$out/guest.err" >>"$log"
[ "$status" -eq 1 ] && grep -q '^sudo: ' "$out/guest.err" &&
  tail -n 1 "$out/guest.err" | grep -q '^setup.sh: packages missing and sudo failed; as root run: apt-get' ||
  fail "guest with a sudo that refuses: status $status"
step_done "status 1 after sudo's: $(head -n 1 "$out/guest.err" | cut -c1-40)"

# 2. The user with sudo: without a display play stops at once, before any
# install; with one that cannot be reached it installs the game's packages
# through sudo and builds, and the game exits 1.
step_start "sudo user: play without a display"
status=0
in_root player "cd beatrecall && bash tools/setup.sh play" >"$out/player.out" 2>"$out/player.err" || status=$?
cat "$out/player.out" "$out/player.err" >>"$log"
[ "$status" -eq 1 ] && [ "$(wc -l <"$out/player.err")" -eq 1 ] && [ ! -s "$out/player.out" ] &&
  grep -q '^setup.sh: no display to play on: ' "$out/player.err" &&
  ! chroot "$root" test -e /home/player/beatrecall/build ||
  fail "player's play without a display: status $status"
step_done "status 1 at once, one line: $(cut -c1-60 "$out/player.err")..."
step_start "sudo user: play with an unreachable display"
status=0
in_root player "cd beatrecall && DISPLAY=unreachable.invalid:0 bash tools/setup.sh play" >>"$log" 2>&1 || status=$?
[ "$status" -eq 1 ] && chroot "$root" test -x /home/player/beatrecall/build/beatrecall ||
  fail "player's play with an unreachable display: status $status"
step_done "installed through sudo, built; the game exits 1 without its display"

# 3. Root: every test.
step_start "root: setup.sh test in /root (${BR_FRESH_TEST_ENV-BR_SKIP_SANITIZERS=1})"
# shellcheck disable=SC2086 # the settings are words on purpose
in_root root "cd beatrecall && env ${BR_FRESH_TEST_ENV-BR_SKIP_SANITIZERS=1} bash tools/setup.sh test" >>"$log" 2>&1 ||
  fail "root's setup.sh test"
tests=$(grep -E '^[0-9]+% tests passed' "$log" | head -n 1)
step_done "passed (${tests:-?})"
# 3b. The user with sudo through a login shell, as a desktop's terminal
# starts one (Debian 13 gives such users umask 0002): the README's package
# recipe and lintian on the package. Where the chroot's PAM sets no umask,
# 0002 is set here, so that the pass sees what such a user sees.
step_start "sudo user: the README's .deb through a login shell"
got_umask=$(chroot "$root" runuser -l player -c umask 2>>"$log") || fail "a login shell for player"
echo "login shell umask: $got_umask" | tee -a "$log"
set_umask=
[ "$got_umask" = 0002 ] || set_umask="umask 0002 && "
chroot "$root" runuser -l player -c "${set_umask}umask && cd beatrecall &&
  cmake -S . -B build-release -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release -DBR_WERROR=ON >/dev/null &&
  cmake --build build-release -j $(nproc) >/dev/null && (cd build-release && cpack -G DEB >/dev/null) &&
  lintian -I --pedantic --tag-display-limit 0 build-release/beatrecall_*.deb" >"$out/user-lintian" 2>&1 ||
  { cat "$out/user-lintian" >>"$log"; fail "player's package through a login shell"; }
cat "$out/user-lintian" >>"$log"
! grep -q '^[EW]: ' "$out/user-lintian" || fail "lintian warns of player's package: $(grep -c '^[EW]: ' "$out/user-lintian") tags"
step_done "umask $got_umask${set_umask:+ (0002 set)}; built with -Werror, lintian without E: or W: tags"

# What lintian says of this release's package, for the summary.
in_root root "cd beatrecall/build && ctest -R install_debian_package_lintian -V" 2>&1 |
  sed -n 's/^[0-9]*: \(lintian.*\|[A-Z]: .*\)$/\1/p' >"$out/lintian" || true

# 4. The user with sudo plays under Xvfb; root looks at the window from outside.
step_start "sudo user: play under Xvfb, the title"
in_root root "Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>/tmp/display >/tmp/xvfb.log 2>&1 &"
for _ in $(seq 100); do [ -s "$root/tmp/display" ] && break; sleep 0.1; done
[ -s "$root/tmp/display" ] || fail "Xvfb did not start"
display=:$(cat "$root/tmp/display")
in_root root "mkdir -p /tmp/title && cd /tmp/title &&
  ~/beatrecall/build/beatrecall-replay --trace /dev/null --frames frames ~/beatrecall/tests/screens/title.script" >>"$log" 2>&1 ||
  fail "the replay runner's title"
# The runner's first frame is the window's image before the title has drawn
# (what the window shows at the first pump); the script's last is the title.
last=$(ls "$root/tmp/title/frames" | sort | tail -n 1)
cp "$root/tmp/title/frames/$last" "$out/title-frame.png"
in_root player "cd beatrecall && DISPLAY=$display bash tools/setup.sh play" >"$out/play.log" 2>&1 &
game=$!
on_display() { in_root root "DISPLAY=$display $1"; }
window=
for _ in $(seq 100); do
  window=$(on_display "xdotool search --name '^Beatrecall\$'" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window named Beatrecall"
same=1
for _ in $(seq 20); do
  on_display "beatrecall/build/br_window_probe image $window" >"$out/title-shot.ppm" 2>>"$log" &&
    same=0 && python3 "$here/tools/dev/same_picture.py" "$out/title-shot.ppm" "$out/title-frame.png" >"$out/compare" && break
  same=1
  sleep 0.5
done
cat "$out/compare" >>"$log"
on_display "beatrecall/build/br_window_probe close $window" >>"$log" 2>&1
status=0
for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.2; done
wait "$game" || status=$?
cat "$out/play.log" >>"$log"
[ "$same" -eq 0 ] || fail "the title differs from the replay's frame: $(cat "$out/compare")"
[ "$status" -eq 0 ] || fail "the game exited $status after the close request"
step_done "$(cut -d: -f2- "$out/compare" | cut -c2-); closed, exit 0"

# The README's committed title holds the glyphs of one font package: compared
# only on a system with that very package.
step_start "the title against docs/screens/title.png"
made_with=$(cat "$here/docs/screens/font-package")
have=$(chroot "$root" dpkg-query -W -f='${Package} ${Version}' fonts-noto-cjk)
if [ "$made_with" = "$have" ]; then
  python3 "$here/tools/dev/same_picture.py" "$out/title-shot.ppm" "$here/docs/screens/title.png" >"$out/compare" ||
    fail "the title differs from docs/screens/title.png: $(cat "$out/compare")"
  step_done "the same pixels"
else
  step_done "skipped: made with $made_with, this system has $have"
fi

say "summary ($release, $(nproc) cores, $SECONDS s in all):"
printf '  %s\n' "${times[@]}" | tee -a "$log"
sed 's/^/  /' "$out/lintian" | tee -a "$log"
