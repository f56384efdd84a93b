#!/usr/bin/env bash
# Fuzzes the handling file's reader and writer for a given time.
#   scripts/fuzz.sh [seconds]     (default 60)
# Inputs it finds interesting are kept in build-fuzz/corpus and used again by
# the next run; a failing input is written to build-fuzz/artifacts/ and the
# script exits non-zero. Replay one with:
#   build-fuzz/bin/handling_roundtrip_fuzz build-fuzz/artifacts/crash-...
set -euo pipefail
source "$(dirname "$0")/fuzz-common.sh"

seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;;
esac

build_fuzz_target
corpus="$fuzz_root/build-fuzz/corpus"
artifacts="$fuzz_root/build-fuzz/artifacts"
mkdir -p "$corpus" "$artifacts"
mapfile -t seeds < <(seed_folders)

"$fuzz_binary" -max_total_time="$seconds" -dict="$fuzz_dict" -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}"
