#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz) with clang into their own build
# folder and runs each one for a while on top of its committed seeds, which
# include the inputs of faults found before. A crash, a sanitizer report or
# a leak fails the run; the input that did it is kept in the work folder.
#   JYX_FUZZ_SECONDS  seconds per harness (default 25)
#   JYX_FUZZ_BUILD_DIR the build folder (default build-fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${JYX_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${JYX_FUZZ_SECONDS:-25}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, harnesses not built" >&2
  exit 0
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DJYX_FUZZ=ON -DJYX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers --parallel "$(nproc)"

work="$build/fuzz-work"
# One harness; its output goes to its log, a failure leaves a FAILED mark.
run_one() {
  local seeds=$1 name
  name=$(basename "$seeds")
  mkdir -p "$work/$name/corpus" "$work/$name/crashes"
  rm -f "$work/$name/FAILED"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
                 -print_final_stats=1 -artifact_prefix="$work/$name/crashes/")
  [ -f "$root/tests/fuzz/$name.dict" ] && options+=(-dict="$root/tests/fuzz/$name.dict")
  # New inputs go to the work folder; the committed seeds are only read.
  "$build/bin/fuzz_$name" "${options[@]}" "$work/$name/corpus" "$seeds" \
      >"$work/$name/log" 2>&1 || touch "$work/$name/FAILED"
}

# As many harnesses at once as there are cores: each runs on one.
jobs=$(nproc)
running=0
for seeds in "$root"/tests/fuzz/corpus/*/; do
  echo "fuzz: $(basename "$seeds") for ${seconds}s"
  run_one "$seeds" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for seeds in "$root"/tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  if [ -e "$work/$name/FAILED" ]; then
    echo "fuzz: $name FAILED, see $work/$name/log and $work/$name/crashes/" >&2
    tail -n 60 "$work/$name/log" >&2
    status=1
  else
    echo "fuzz: $name $(grep -E '^stat::number_of_executed_units' "$work/$name/log" || true)"
  fi
done
exit $status
