#!/usr/bin/env bash
# End-to-end tests of the real editor program under Xvfb, driven by keyboard
# with xdotool as a user would:
#   1. first start with nothing remembered: the folder browser is cancelled
#      with Escape, the error box is answered, the program ends with 0 and
#      nothing is written;
#   2. the editing scenario on a copy of the demo game: choose a vehicle,
#      type a new mass, toggle a flag, File > Save, answer the box, File >
#      Exit; the saved file is checked with tarvek-cfg, and kept as
#      build/e2e/linux-saved.cfg for the Windows stage to compare against;
#   3. a damaged file (a comment of the modder's, a refused line): the
#      warning box once the window is shown, Save asks, and No (Enter, then
#      N) leaves the file byte for byte as it was.
# Usage: scripts/test-e2e-editor.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
editor=$root/$build/bin/tarvek
cfg=$root/$build/bin/tarvek-cfg
out=$root/$build/e2e
mkdir -p "$out"

source "$root/scripts/e2e-lib.sh"
run_under_xvfb TARVEK_E2E_UNDER_XVFB "$@"

make_scratch

# --- 1. First start, browser cancelled ------------------------------------
export XDG_CONFIG_HOME=$scratch/config-first
"$editor" &
pid=$!
# The browser's caption is the system's; the editor's title for it is the
# text above the folder list, checked by the FolderChooser window tests.
if wait_window "Browse For Folder" >/dev/null; then
  pass "first start shows the folder browser"
  key Escape
  if box=$(wait_window "Error"); then
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    import -window "$box" "$out/first-start-error.png" 2>/dev/null || true
    key Return
  else
    fail "no 'Error' box after the browser was cancelled"
  fi
else
  fail "no folder browser at first start"
fi
if wait_exit $pid; then pass "cancelled first start exits with code 0"; else fail "cancelled first start exit code $?"; fi
if [ -e "$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek/CorvaleDir" ]; then
  fail "a directory was remembered although none was chosen"
else
  pass "nothing remembered after a cancelled first start"
fi

# --- 2. The editing scenario on the demo game -----------------------------
game=$scratch/game
cp -r examples/demo-game "$game"
export XDG_CONFIG_HOME=$scratch/config
store=$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek
remember_folder "$store" "$game/"

"$editor" &
pid=$!
if ! win=$(wait_window "$editor_title"); then
  fail "the editor window did not open"
  kill $pid 2>/dev/null || true
  summary
  exit 1
fi
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 0.3

# Enter and Escape do nothing.
key Return
key Escape
if kill -0 $pid 2>/dev/null && xdotool search --onlyvisible --name "^$editor_title\$" >/dev/null; then
  pass "Enter and Escape leave the editor open"
else
  fail "Enter or Escape closed the editor"
fi

# The vehicle list has the focus: the second vehicle gets the mass 2345.6 and
# its SIT_IN_BOAT flag toggled, by the keys the Windows stage presses too.
edit_second_vehicle
import -window "$win" "$out/editor-linux.png" 2>/dev/null || true

# File > Save, then answer the confirmation with Enter.
key alt+f
key s
if box=$(wait_window "Info"); then
  pass "Save shows the 'Info' box"
  key Return
else
  fail "no 'Info' box after Save"
fi

# File > Exit.
key alt+f
key x
if wait_exit $pid; then pass "File > Exit ends with code 0"; else fail "File > Exit exit code $?"; fi

saved=$game/data/handling.cfg
cp "$saved" "$out/linux-saved.cfg"
if cmp -s "$game/data/handling.cfg.original" examples/demo-game/data/handling.cfg; then
  pass "the backup holds the file as it was at the first start"
else
  fail "the backup is missing or differs from the demo file"
fi
if "$cfg" check "$saved" >"$out/check.txt"; then
  pass "tarvek-cfg check passes on the saved file"
else
  fail "tarvek-cfg check on the saved file: $(cat "$out/check.txt")"
fi

# The second vehicle in sorted order got the mass and the flag.
second=$(grep -v '^[;%!$]' examples/demo-game/data/handling.cfg | awk 'NF > 30 {print $1}' |
         LC_ALL=C sort -f | sed -n 2p)
line=$(awk -v id="$second" '$1 == id && NF > 30' "$saved" | head -1)
old=$(awk -v id="$second" '$1 == id && NF > 30' examples/demo-game/data/handling.cfg | head -1)
mass=$(echo "$line" | awk '{print $2}')
flags=$(echo "$line" | awk '{print $31}')
oldflags=$(echo "$old" | awk '{print $31}')
want=$(printf '%X' $((0x$oldflags ^ 0x800000)))
[ "$mass" = "2345.6" ] && pass "the new mass of $second was saved" ||
  fail "mass of $second is '$mass', not 2345.6"
[ "$flags" = "$want" ] && pass "the SIT_IN_BOAT flag of $second was toggled" ||
  fail "flags of $second are '$flags', want '$want'"
others=$(diff <(grep -v "^$second " examples/demo-game/data/handling.cfg) \
              <(grep -v "^$second " "$saved") | wc -l)
[ "$others" -eq 0 ] && pass "no other line changed" || fail "$others other lines changed"

# --- 3. A damaged file: told at start, asked at Save, No writes nothing ----
damaged=$scratch/damaged
mkdir -p "$damaged/data"
{ cat examples/demo-game/data/handling.cfg; printf '; my mod v3\r\nBROKEN 1.0 2.0\r\n'; } >"$damaged/data/handling.cfg"
cp "$damaged/data/handling.cfg" "$scratch/damaged-before.cfg"
remember_folder "$store" "$damaged/"

"$editor" &
pid=$!
if win=$(wait_window "$editor_title") && box=$(wait_window "Warning"); then
  pass "a damaged file: the warning box once the window is shown"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  import -window "$box" "$out/startup-warning.png" 2>/dev/null || true
  key Return
else
  fail "a damaged file: no 'Warning' box after the window opened"
fi
for answer in Return n; do
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  key alt+f
  key s
  if box=$(wait_window "Warning"); then
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    [ "$answer" = Return ] && import -window "$box" "$out/save-question.png" 2>/dev/null || true
    key "$answer"
    sleep 0.3
    if xdotool search --onlyvisible --name '^Warning$' >/dev/null 2>&1; then
      fail "$answer did not answer the Save question"
      key n
    else
      pass "Save asks before leaving lines out, and $answer answers it"
    fi
  else
    fail "Save did not ask before leaving lines out"
  fi
  if cmp -s "$scratch/damaged-before.cfg" "$damaged/data/handling.cfg"; then
    pass "No ($answer) leaves the file byte for byte as it was"
  else
    fail "the file changed although Save was answered No ($answer)"
  fi
done
xdotool windowfocus --sync "$win" 2>/dev/null || true
key alt+f
key x
if wait_exit $pid; then pass "File > Exit ends with code 0"; else fail "File > Exit exit code $?"; fi

summary
