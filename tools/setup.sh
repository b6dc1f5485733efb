#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds, then plays or tests.
#   tools/setup.sh play [OPTION...]   build and start the game (options go to it)
#   tools/setup.sh test   build and run every test
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

game_packages=(build-essential cmake pkg-config libsdl2-dev libcairo2-dev libpango1.0-dev
  libfluidsynth-dev fluid-soundfont-gm fonts-noto-cjk
  libwayland-dev
  libdecor-0-plugin-1-cairo libegl1 libgl1 libgl1-mesa-dri)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils
  clang libclang-rt-14-dev appstream desktop-file-utils dpkg-dev libxdamage-dev libxtst-dev
  x11-xkb-utils
  xkb-data
  python3 weston
  emscripten nodejs
  chromium
  # desktop-stack: a user's sound servers with a null sink, recorded
  pipewire pipewire-pulse wireplumber dbus-daemon pulseaudio pulseaudio-utils libasound2-plugins)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # sudo resets the environment, so the setting goes through env.
  local sudo=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup.sh: packages missing and no sudo; as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo "${sudo[@]}")
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  play)
    # Only the game and what cmake --install needs: no test package, no test.
    install_missing "${game_packages[@]}"
    build build -DBUILD_TESTING=OFF
    exec ./build/beatrecall "${@:2}"
    ;;
  test)
    install_missing "${game_packages[@]}" "${test_packages[@]}"
    # npm comes with some builds of Node and apart from Debian's.
    command -v npm >/dev/null 2>&1 || install_missing npm
    # The web build first: the native build's `web` tests play it.
    bash tools/web/build.sh build-web
    build build -DBR_WERROR=ON -DBR_WEB_BUILD="$here/build-web"
    (cd build && ctest --output-on-failure -j "$jobs")
    # The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-sanitize -DBR_WERROR=ON -DBR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    (cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      LSAN_OPTIONS="suppressions=$here/tools/check/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$jobs")
    # The tests whose code runs on more threads than the game's (SDL's audio
    # thread renders while the game sends MIDI; the window; whole sessions)
    # under ThreadSanitizer, in a build of their own with only these built.
    tsan_tests=(test_synth test_desktop test_session test_e2e)
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DBR_WERROR=ON -DBR_TSAN=ON >/dev/null
    cmake --build build-tsan -j "$jobs" --target "${tsan_tests[@]}"
    # Its frames take longer than 25 ms, so the test that times the count-in's
    # onsets is left to the ordinary build.
    # GLib's slice allocator hands memory from thread to thread out of sight
    # of the sanitizer (the soundfont loads on a thread while the fonts load
    # on the main one); plain malloc lets it see every hand-over.
    (cd build-tsan && export TSAN_OPTIONS="suppressions=$here/tools/check/tsan.supp:halt_on_error=1:second_deadlock_stack=1" G_SLICE=always-malloc
      for t in "${tsan_tests[@]}"; do
        echo "ThreadSanitizer: $t"
        timeout 600 "./$t" --gtest_brief=1 --gtest_filter=-GameEndToEnd.CountInSoundsItsBellsAndClicksOneStepApart
      done)
    if [ -x tools/fuzz.sh ]; then tools/fuzz.sh; fi
    ;;
  *)
    echo "usage: tools/setup.sh play|test" >&2
    exit 2
    ;;
esac
