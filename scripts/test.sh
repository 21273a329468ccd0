#!/usr/bin/env bash
# Builds everything and runs every test (GUI tests under a private Xvfb display).
#   bash scripts/test.sh            debug build, all tests
#   PRESET=asan bash scripts/test.sh   the same under AddressSanitizer + UBSan
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh

PRESET="${PRESET:-debug}"
JOBS="${JOBS:-$(nproc)}"
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j "$JOBS"

# One virtual screen for every test that needs a display; tests choose their own ports.
export ORVI_TEST_OUTPUT="${ORVI_TEST_OUTPUT:-$top/build/$PRESET/test-output}"
mkdir -p "$ORVI_TEST_OUTPUT"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --preset "$PRESET" -j "$JOBS" --timeout 600 "$@"
