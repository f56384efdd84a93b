#!/usr/bin/env bash
# Builds Tarvek and opens the editor on a fresh scratch copy of the demo game
# (build/demo/game), with its own settings location (build/demo/config), so
# nothing of yours is read or changed. Each run starts from a new copy.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/e2e-lib.sh

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tarvek tarvek-cfg

demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo"
cp -r examples/demo-game "$demo/game"

# Remember the demo game as the editor does: 512 bytes of REG_BINARY, the
# directory, its NUL and zero filler, in the settings store that stands for
# the registry on Linux.
export XDG_CONFIG_HOME=$demo/config
remember_folder "$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek" "$demo/game/" ||
  { echo "run.sh: move this folder to a shorter path" >&2; exit 2; }

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set). On a machine without a screen, try:" >&2
  echo "  xvfb-run -a ./run.sh" >&2
  exit 2
fi

echo "Opening Tarvek on $demo/game (saves go to $demo/game/data/handling.cfg)"
exec build/bin/tarvek
