#!/usr/bin/env bash
# The test command's fuzz stage: a short, fixed run (same seed, same count,
# same inputs every time) of the reader/writer round-trip target under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer. Nothing in
# the source tree is written; a failing input lands in build-fuzz/artifacts/.
#   scripts/test-fuzz-short.sh [runs]     (default 20000)
set -euo pipefail
source "$(dirname "$0")/fuzz-common.sh"

runs="${1:-20000}"
build_fuzz_target
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$fuzz_root/build-fuzz/artifacts"
mkdir -p "$artifacts"
mapfile -t seeds < <(seed_folders)

"$fuzz_binary" -runs="$runs" -seed=1 -dict="$fuzz_dict" -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "${seeds[@]}"
echo "fuzz: $runs runs passed"
