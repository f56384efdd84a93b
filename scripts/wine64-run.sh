#!/usr/bin/env bash
# Runs a Windows program under wine64: the cross-compiling emulator of the
# win64-wine preset, and the runner that scripts/test-windows.sh uses.
# Quiet by default, with a scratch prefix under build-win64/, and without
# the .NET and HTML engines that a fresh prefix would offer to install.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-$root/build-win64/wineprefix}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=}"

# Debian installs the 64-bit loader outside PATH.
for wine in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  if [ -n "$wine" ] && [ -x "$wine" ]; then
    exec "$wine" "$@"
  fi
done
echo "wine64 is not installed: apt-get install wine64" >&2
exit 127
