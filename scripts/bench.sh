#!/usr/bin/env bash
# Builds and runs the load and save benchmarks (default preset, RelWithDebInfo)
# on one core. Arguments go to both programs, e.g.
#   scripts/bench.sh --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target load_bench save_bench

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)
for program in load_bench save_bench; do
  "${pin[@]}" "build/bin/$program" "$@"
done
