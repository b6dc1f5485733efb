#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds, then plays or tests.
#   tools/setup.sh play [OPTION...]   build and start the game (options go to it)
#   tools/setup.sh test   build and run every test
#   tools/setup.sh web [PORT]   build the web page and serve it on 127.0.0.1 (default port 8000)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

# The sanitizer runtimes are packaged per clang version (libclang-rt-14-dev
# on Debian 12, libclang-rt-19-dev on Debian 13): the one of the clang that
# apt would install, else the release's.
clang_rt_package() {
  local v
  v=$({ apt-cache depends clang | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1; } 2>/dev/null) || v=
  if [ -z "$v" ]; then
    case $(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") in 12) v=14 ;; *) v=19 ;; esac
  fi
  echo "libclang-rt-$v-dev"
}

# file: cpack's dependency search for the README's .deb needs it. Cairo, Pango
# and the CJK face draw the game's letters at build time only; zlib writes the
# runner's frames.
game_packages=(build-essential cmake pkg-config libsdl2-dev libcairo2-dev libpango1.0-dev
  libfluidsynth-dev fluid-soundfont-gm fonts-noto-cjk file zlib1g-dev
  libwayland-dev
  libdecor-0-plugin-1-cairo libegl1 libgl1 libgl1-mesa-dri)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils
  clang "$(clang_rt_package)" appstream desktop-file-utils dpkg-dev libxdamage-dev libxtst-dev
  file lintian python3
  x11-xkb-utils
  xkb-data
  weston
  emscripten nodejs
  chromium
  # desktop-stack: a user's sound servers with a null sink, recorded
  pipewire pipewire-pulse wireplumber dbus-daemon pulseaudio pulseaudio-utils libasound2-plugins)

# The page: emscripten and Node for it, and what the native build of its
# assets (glyph atlas, soundfont, icons) configures and links against.
web_packages=(build-essential cmake pkg-config libsdl2-dev libcairo2-dev libpango1.0-dev
  libfluidsynth-dev fluid-soundfont-gm fonts-noto-cjk zlib1g-dev libwayland-dev python3
  emscripten nodejs)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local hint="as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  # sudo resets the environment, so the setting goes through env.
  local sudo=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup.sh: packages missing and no sudo; $hint" >&2
      exit 1
    fi
    # Without a terminal sudo cannot ask for a password: -n fails at once
    # instead of waiting. Asking first keeps apt's own failures apart.
    if (: </dev/tty) 2>/dev/null; then sudo=(sudo "${sudo[@]}"); else sudo=(sudo -n "${sudo[@]}"); fi
    if ! "${sudo[@]}" true; then
      echo "setup.sh: packages missing and sudo failed; $hint" >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  # Other installs may hold dpkg's lock for a while.
  local apt=(apt-get -o DPkg::Lock::Timeout=600)
  "${sudo[@]}" "${apt[@]}" update -qq
  "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

# The game needs a desktop's display: X11 (DISPLAY; a local one by its
# socket) or Wayland (WAYLAND_DISPLAY, by its socket). Known in a moment,
# where installing and building first took minutes.
display_missing() {
  local w=${WAYLAND_DISPLAY:-}
  if [ -n "$w" ]; then
    case $w in /*) ;; *) w=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$w ;; esac
    [ -S "$w" ] && return 1
  fi
  case ${DISPLAY:-} in
    '') ;;
    # Where the sockets' folder is not to be seen (some containers) the
    # display may still answer on the abstract socket: let the game try.
    :*) local n=${DISPLAY#:}; [ -S "/tmp/.X11-unix/X${n%%.*}" ] || [ ! -d /tmp/.X11-unix ] && return 1 ;;
    *) return 1 ;;  # another host's display, or a forwarded one
  esac
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "setup.sh: no display to play on: ${DISPLAY:+DISPLAY=$DISPLAY }${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY }names none that runs; start it from a desktop session (bash tools/setup.sh test needs no display)"
  else
    echo "setup.sh: no display to play on: neither DISPLAY (X11) nor WAYLAND_DISPLAY is set; start it from a desktop session (bash tools/setup.sh test needs no display)"
  fi
}

# The test command's numbered stages: each says when it begins and how long
# it took, and a ticker prints a line at least every 30 s while it runs, for
# the tests and the fuzzing that print nothing for a minute or more. The
# next stage, or the script's end, ends one.
stage_count=6
stage_n=0
stage_name=
stage_start=0
stage_ticker=
stage_end() {  # stage_end STATUS
  [ -n "$stage_ticker" ] || return 0
  kill "$stage_ticker" 2>/dev/null || true
  wait "$stage_ticker" 2>/dev/null || true
  stage_ticker=
  if [ "$1" -eq 0 ]; then
    echo "[$stage_n/$stage_count] $stage_name: done in $((SECONDS - stage_start)) s"
  else
    echo "[$stage_n/$stage_count] $stage_name: failed after $((SECONDS - stage_start)) s" >&2
  fi
}
stage() {  # stage N NAME
  stage_end 0
  stage_n=$1 stage_name=$2 stage_start=$SECONDS
  echo "[$stage_n/$stage_count] $stage_name ..."
  # The sleep holds no output open: a reader of ours sees the end at once.
  (while sleep 30 >/dev/null 2>&1; do
     echo "[$stage_n/$stage_count] $stage_name: still running, $((SECONDS - stage_start)) s"
   done) &
  stage_ticker=$!
  trap 'stage_end $?' EXIT
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  play)
    if why=$(display_missing); then echo "$why" >&2; exit 1; fi
    # Only the game and what cmake --install and cpack need: no test package, no test.
    install_missing "${game_packages[@]}"
    build build -DBUILD_TESTING=OFF
    # As the menu entry starts it; the player's options come after it, so a
    # --scale of theirs wins and a --data-dir of theirs replaces --user-data.
    start=(--user-data --scale auto)
    for a in "${@:2}"; do
      case $a in --data-dir | --data-dir=*) start=(--scale auto) ;; esac
    done
    exec ./build/beatrecall "${start[@]}" "${@:2}"
    ;;
  test)
    # Measured on fresh Debian 12 and 13 systems with two cores; more cores
    # take less time.
    echo "setup.sh test: about 21 minutes on two cores, and about 7 GB of disk" \
         "(its packages and four builds here), in $stage_count stages"
    free_kb=$(df -Pk . 2>/dev/null | awk 'NR == 2 { print $4 }') || free_kb=
    if [ -n "$free_kb" ] && [ "$free_kb" -lt $((7 * 1024 * 1024)) ]; then
      echo "setup.sh: only $((free_kb / 1024)) MB free here; the test command may run out of disk" >&2
    fi
    stage 1 "packages"
    install_missing "${game_packages[@]}" "${test_packages[@]}"
    # npm comes with some builds of Node and apart from Debian's.
    command -v npm >/dev/null 2>&1 || install_missing npm
    # The web build first: the native build's `web` tests play it.
    stage 2 "web build"
    bash tools/web/build.sh build-web
    stage 3 "build and suite"
    build build -DBR_WERROR=ON -DBR_WEB_BUILD="$here/build-web"
    skip=()
    if [ -n "${BR_SKIP_SOUND_STACKS:-}" ]; then
      echo "setup.sh: BR_SKIP_SOUND_STACKS is set: the sound stacks' test is left out"
      skip=(-E desktop_stack_sound)
    fi
    (cd build && ctest --output-on-failure -j "$jobs" "${skip[@]}")
    # A second machine's pass (tools/dev/fresh-machine.sh) may leave these
    # stages to the first one.
    if [ -n "${BR_SKIP_SANITIZERS:-}" ]; then
      stage_end 0
      echo "setup.sh: BR_SKIP_SANITIZERS is set: no sanitizer or fuzz stage (4 to $stage_count)"
      exit 0
    fi
    # The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
    stage 4 "sanitizer build and suite"
    build build-sanitize -DBR_WERROR=ON -DBR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    # The sound stacks' test counts dropouts in real time, which a sanitized
    # game cannot keep: it is left to the ordinary build, as the count-in's
    # timing is left out of the ThreadSanitizer run below.
    (asan=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS="suppressions=$here/tools/check/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    cd build-sanitize
    if pkg-config --atleast-version=2.4 fluidsynth; then
      # FluidSynth 2.4 starts libinstpatch in new_fluid_synth; the suppressions
      # of what that keeps must see its frames above glib's allocator, which
      # keeps no frame pointers: slow unwinding on malloc. It slows Mesa's GL
      # under weston past the window test's limits, so that test runs on its
      # own, leaks unchecked.
      ASAN_OPTIONS=$asan:fast_unwind_on_malloc=0 \
        ctest --output-on-failure -j "$jobs" -LE desktop-stack
      ASAN_OPTIONS=abort_on_error=1:detect_leaks=0 ctest --output-on-failure -R desktop_stack_window
    else
      ASAN_OPTIONS=$asan ctest --output-on-failure -j "$jobs" -E desktop_stack_sound
    fi)
    # The tests whose code runs on more threads than the game's (SDL's audio
    # thread renders while the game sends MIDI; the window; whole sessions)
    # under ThreadSanitizer, in a build of their own with only these built.
    stage 5 "ThreadSanitizer build and tests"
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
    stage 6 "fuzzing"
    if [ -x tools/fuzz.sh ]; then tools/fuzz.sh; fi
    ;;
  web)
    install_missing "${web_packages[@]}"
    command -v npm >/dev/null 2>&1 || install_missing npm
    BR_JOBS=${BR_JOBS:-$jobs} bash tools/web/build.sh build-web
    port=${2:-8000}
    echo "The page: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
    exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"
    ;;
  *)
    echo "usage: tools/setup.sh play|test|web" >&2
    exit 2
    ;;
esac
