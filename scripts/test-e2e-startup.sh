#!/usr/bin/env bash
# End-to-end start-up of the real editor program under Xvfb, by keyboard:
#   1. first start with nothing remembered: the folder browser is walked to
#      the game folder and the choice taken with Alt+O; the editor opens, the
#      folder is remembered as 512 bytes of REG_BINARY (the directory in
#      Windows form, its NUL, zeros) and the backup is made;
#   2. a later start after a vehicle's value changed in the file: no browser,
#      no message, the backup keeps the file as it was at the first start;
#   3. a remembered folder without the handling file: the editor opens, one
#      "Warning" box says the file could not be read, and no backup is made.
# The first start whose browser is cancelled with Escape is checked by
# scripts/test-e2e-editor.sh.
# Usage: scripts/test-e2e-startup.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
editor=$root/$build/bin/tarvek

source "$root/scripts/e2e-lib.sh"
run_under_xvfb TARVEK_E2E_UNDER_XVFB "$@"

make_scratch

# True when a window titled exactly $1 is on screen now.
window_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Ends the editor $1 (window $2) with File > Exit and checks its exit code.
exit_editor() {
  xdotool windowfocus --sync "$2" 2>/dev/null || true
  key alt+f
  key x
  if wait_exit "$1"; then pass "$3: File > Exit ends with code 0"; else fail "$3: exit code $?"; fi
}

# The browser opens in the home folder, so give it one of its own.
export HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME/games"
game=$HOME/games/corvale
cp -r examples/demo-game "$game"
demo=examples/demo-game/data/handling.cfg
store=$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek

# --- 1. First start: the game folder chosen in the browser -----------------
"$editor" &
pid=$!
if browser=$(wait_window "Browse For Folder"); then
  pass "first start shows the folder browser"
  xdotool windowfocus --sync "$browser" 2>/dev/null || true
  sleep 0.2
  # The home lists ../ and games/; games/ lists ../ and corvale/.
  for k in Down Down Return Down Down alt+o; do key "$k"; done
else
  fail "no folder browser at first start"
fi
if win=$(wait_window "$editor_title"); then
  pass "after the choice the editor window opens"
  exit_editor $pid "$win" "first start"
else
  fail "the editor window did not open after the choice"
  kill $pid 2>/dev/null || true
fi

value=$store/CorvaleDir
directory=$(printf '%s/' "$game" | tr / '\\')
if [ -f "$value" ]; then
  [ "$(stat -c %s "$value")" -eq 512 ] && pass "the remembered value is 512 bytes" ||
    fail "the remembered value is $(stat -c %s "$value") bytes"
  [ "$(head -c ${#directory} "$value")" = "$directory" ] &&
    pass "the remembered value starts with the chosen folder in Windows form" ||
    fail "the remembered value starts with '$(head -c ${#directory} "$value" | tr -d '\0')'"
  filler=$(tail -c +$((${#directory} + 1)) "$value" | tr -d '\0' | wc -c)
  [ "$filler" -eq 0 ] && pass "the NUL and the filler after the folder are zeros" ||
    fail "$filler non-zero bytes after the folder"
  [ "$(tr -d '\n' <"$value.type" 2>/dev/null)" = "REG_BINARY" ] &&
    pass "the remembered value is REG_BINARY" || fail "the value's type is not REG_BINARY"
else
  fail "nothing was remembered after the choice"
fi
cmp -s "$game/data/handling.cfg.original" "$demo" && pass "the first start made the backup" ||
  fail "the backup is missing or differs from the handling file"

# --- 2. A later start after the handling file changed ----------------------
# A value changed as another tool would write it: nothing the editor leaves
# out, so no box either.
sed -i 's/^SKARVEL        1200\.0/SKARVEL        1250.0/' "$game/data/handling.cfg"
cmp -s "$game/data/handling.cfg" "$demo" && fail "the handling file did not change for the later start"
"$editor" &
pid=$!
if win=$(wait_window "$editor_title"); then
  sleep 0.3
  if window_shown "Browse For Folder" || window_shown "Warning"; then
    fail "a later start showed the browser or a warning"
  else
    pass "a later start opens the editor without asking"
  fi
  exit_editor $pid "$win" "later start"
else
  fail "the editor window did not open on a later start"
  kill $pid 2>/dev/null || true
fi
cmp -s "$game/data/handling.cfg.original" "$demo" &&
  pass "the backup still holds the file of the first start" || fail "the backup was overwritten"

# --- 3. A remembered folder without the handling file ----------------------
rm -f "$game/data/handling.cfg" "$game/data/handling.cfg.original"
"$editor" &
pid=$!
if win=$(wait_window "$editor_title") && box=$(wait_window "Warning"); then
  pass "a start without the handling file says so in one warning box"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  key Return
  sleep 0.3
  if window_shown "Warning" || window_shown "Error" || window_shown "Browse For Folder"; then
    fail "a start without the handling file showed a second box or the browser"
  else
    pass "one box only, then the editor"
  fi
  exit_editor $pid "$win" "start without the handling file"
else
  fail "the editor window or its warning did not open without the handling file"
  kill $pid 2>/dev/null || true
fi
[ -e "$game/data/handling.cfg.original" ] && fail "a backup appeared without a handling file" ||
  pass "no backup without a handling file"

summary
