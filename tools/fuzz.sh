#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (plus AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a while from its seed
# corpus. Fails on a crash, a sanitizer report, a slow input or a target's own
# check; prints the executions each target reached.
#   tools/fuzz.sh [SECONDS]    (default 60 per target; the targets run side by side)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=${BR_FUZZ_BUILD:-$here/build-fuzz}
targets=(fuzz_hiscore fuzz_script fuzz_journal)

cxx=$(command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ not found (bash tools/setup.sh test installs clang and its libclang-rt-N-dev)" >&2
  exit 1
fi

mkdir -p "$build"
# Without the function-type check: Clang 14 cannot emit its prologue data for
# a coroutine that coverage instrumentation splits ("Cannot represent a
# difference across sections"); the screens are coroutines.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$flags" -DBR_FUZZ=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

pids=()
for t in "${targets[@]}"; do
  # New inputs go to a work corpus in the build tree; the seeds stay as they are.
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t/"
  mkdir -p "$work" "$artifacts"
  "$build/$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts" \
    "$work" "$here/fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then rc=0; else rc=$?; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -n 1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$build/$t.log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz.sh: $t: ${runs:-?} executions in ${secs:-?} s, no failure"
  else
    status=1
    echo "fuzz.sh: $t FAILED (exit $rc) after ${runs:-?} executions; the end of its log:" >&2
    tail -n 40 "$build/$t.log" >&2
    ls "$build/artifacts/$t/" >&2 || true
  fi
done
exit $status
