#!/usr/bin/env bash
# Runs a Windows program under 32-bit Wine inside the i386 root that
# scripts/test-windows32.sh prepares and mounts (TARVEK_I386_ROOT), in the
# current folder (the project folder is mounted at the same path inside).
# Passes on DISPLAY, LANG and Wine's variables; WINEARCH is win32, and
# WINEPREFIX (a path inside the root) is /var/lib/tarvek/wineprefix unless set.
#   scripts/wine32-run.sh PROGRAM [ARG...]
#   scripts/wine32-run.sh --start-server   keep the prefix's server running
#   scripts/wine32-run.sh --kill-server    end it and the prefix's programs
set -euo pipefail

r=${TARVEK_I386_ROOT:-}
if [ -z "$r" ] || [ ! -x "$r/usr/lib/wine/wine" ]; then
  echo "wine32-run.sh: no i386 root with 32-bit Wine at '${r}': run scripts/test-windows32.sh" >&2
  exit 127
fi

vars=(PATH=/usr/bin:/bin HOME=/root WINEARCH=win32
      "WINEPREFIX=${WINEPREFIX:-/var/lib/tarvek/wineprefix}"
      "WINEDEBUG=${WINEDEBUG:--all}"
      "WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}")
[ -n "${DISPLAY:-}" ] && vars+=("DISPLAY=$DISPLAY")
# Wine names Unix files in the locale's character set: C.UTF-8 (from the
# root's libc-bin) unless the caller gives one, so a folder named with
# letters outside ASCII can be reached.
vars+=("LANG=${LANG:-C.UTF-8}")

case "${1:-}" in
  --start-server) set -- /usr/lib/wine/wineserver32 -p ;;
  --kill-server) set -- /usr/lib/wine/wineserver32 -k ;;
  *) set -- /usr/lib/wine/wine "$@" ;;
esac
exec chroot "$r" /usr/bin/env -i "${vars[@]}" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$PWD" "$@"
