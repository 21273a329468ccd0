#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) and runs each for a bounded time, all at once.
#   bash scripts/fuzz.sh [seconds]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
seconds="${1:-45}"
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

shopt -s nullglob
fuzzers=(build/fuzz/fuzz/*)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets yet"
  exit 0
fi
# Any sanitizer report fails the run (libFuzzer keeps the input as an artifact).
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
pids=()
for f in "${fuzzers[@]}"; do
  name="$(basename "$f")"
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/fuzz/seeds/$name"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  dict="tests/fuzz/dict/$name.dict"
  [ -f "$dict" ] && args=("-dict=$dict" "${args[@]}")
  ( "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
       -artifact_prefix="build/fuzz/$name-" "${args[@]}" >"build/fuzz/$name.log" 2>&1 \
    && echo "fuzz: $name ok" ) || { echo "fuzz: $name FAILED"; tail -40 "build/fuzz/$name.log"; exit 1; } &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
