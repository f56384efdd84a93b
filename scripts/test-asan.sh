#!/usr/bin/env bash
# The test command's sanitizer stage: every unit, tool and editor test built
# with AddressSanitizer and UndefinedBehaviorSanitizer (the 'asan' preset, in
# build-asan/) and run by ctest. The preset's test environment turns
# LeakSanitizer on, so a leak fails the test whose process leaked, and any
# undefined behaviour stops the test at once. The window tests need a
# display: they run under Xvfb when xvfb-run is installed, and are skipped
# otherwise, as in the ordinary build.
#   scripts/test-asan.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/e2e-lib.sh

jobs="${TARVEK_JOBS:-2}"
cmake --preset asan
cmake --build --preset asan --parallel "$jobs"

run=(ctest --preset asan --parallel "$jobs" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "$xvfb_args" "${run[@]}")
fi
"${run[@]}"
