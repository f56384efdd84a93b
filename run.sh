#!/usr/bin/env bash
# Builds Tarvek and opens it on a scratch copy of the demo game.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

echo "The editor window comes with a later release; meanwhile, the check of the demo file:"
build/bin/tarvek-cfg check examples/demo-game/data/handling.cfg
