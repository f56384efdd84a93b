#!/usr/bin/env bash
# Measures process start to the window on screen under Xvfb: the median of
# ten starts of a program built on the Linux layer (by default the dialog
# viewer of template 101; give another program and its arguments to measure
# that one, e.g. the editor with a settings folder that names a game).
# A measurement, not a test: it prints the figures and fails only when no
# window appears.
# Usage: scripts/bench-window-start.sh [build-dir [program [arguments...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/e2e-lib.sh
build=${1:-build}
shift || true
bench=$PWD/$build/bin/window_start_bench
program=${1:-$PWD/$build/bin/dialog_viewer}
shift || true
for p in "$bench" "$program"; do
  [ -x "$p" ] || { echo "$p is missing: build first" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "$xvfb_args" "$bench" "$program" 10 "$@"
fi
exec "$bench" "$program" 10 "$@"
