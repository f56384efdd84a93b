#!/usr/bin/env bash
# The editor at scale, as a user sees it and in-process. On generated
# handling files of about 10,000 and 100,000 lines (identifiers out of
# order, as a modded game has them):
#   - process start to the editor's window on screen, median of 5 starts
#     under Xvfb (scripts/bench-window-start.sh);
#   - tarvek-cfg normalize of the same file, the yardstick for Save;
#   - build/bin/editor_scale_bench: start-up, choosing another vehicle and
#     Save at 1,000, 10,000 and 100,000 lines, opening the vehicle list with
#     100,000 lines.
# A measurement, not a test: it prints the figures.
# Usage: scripts/bench-editor-scale.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/e2e-lib.sh
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "$xvfb_args" "$0" "$@"
fi
root=$PWD
build=${1:-build}
shift || true
bin=$root/$build/bin
for program in tarvek tarvek-cfg write_generated_file editor_scale_bench window_start_bench; do
  [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build first" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for lines in 10000 100000; do
  game=$scratch/game-$lines
  mkdir -p "$game/data"
  "$bin/write_generated_file" "$lines" "$game/data/handling.cfg"
  # The remembered game directory, as the settings store keeps it.
  store=$scratch/config-$lines/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek
  remember_folder "$store" "$game/"
  echo "== $lines lines ($(wc -c <"$game/data/handling.cfg") bytes): editor window on screen"
  XDG_CONFIG_HOME=$scratch/config-$lines "$bin/window_start_bench" "$bin/tarvek" 5 | tail -1
  echo "== $lines lines: tarvek-cfg normalize, median of 5 (wall and processor seconds)"
  TIMEFORMAT='%R %U %S'
  for _ in 1 2 3 4 5; do
    { time "$bin/tarvek-cfg" normalize "$game/data/handling.cfg" "$scratch/normalized.cfg"; } 2>&1 |
      awk '{printf "%.3f s (processor %.3f s)\n", $1, $2 + $3}'
  done | sort -n | sed -n 3p
done

echo "== in-process"
"$bin/editor_scale_bench" "$@"
