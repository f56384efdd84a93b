#!/usr/bin/env bash
# Runs a Windows program under wine64: the cross-compiling emulator of the
# win64-wine preset, and the runner that scripts/test-windows.sh uses.
# Quiet by default, with a scratch prefix under build-win64/, and without
# the .NET and HTML engines that a fresh prefix would offer to install.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPREFIX="${WINEPREFIX:-$root/build-win64/wineprefix}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}"

# Debian installs the 64-bit loader outside PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
if [ -z "$wine" ]; then
  echo "wine64 is not installed: apt-get install wine64" >&2
  exit 127
fi

# Start the prefix's server and its system processes ourselves, detached from
# our output: started by the program, they would inherit its stdout and
# stderr, and ctest would wait for those to close until the server ends,
# seconds after the program.
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=$(command -v wineserver || true)
if [ -n "$server" ] && [ -d "$WINEPREFIX" ] &&
   "$server" -p10 </dev/null >/dev/null 2>&1; then  # 2: one is running already
  "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
fi

exec "$wine" "$@"
