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

# Tests talk to servers on loopback only: never through a proxy of the environment.
export no_proxy="127.0.0.1,localhost,::1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost,::1${NO_PROXY:+,$NO_PROXY}"
# One virtual screen for every test that needs a display; tests choose their own ports.
export ORVI_TEST_OUTPUT="${ORVI_TEST_OUTPUT:-$top/build/$PRESET/test-output}"
mkdir -p "$ORVI_TEST_OUTPUT"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --preset "$PRESET" -j "$JOBS" --timeout 600 "$@"
