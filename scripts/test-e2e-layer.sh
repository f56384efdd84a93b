#!/usr/bin/env bash
# End-to-end checks of the Linux layer's dialog under Xvfb, driven by
# keyboard and mouse with xdotool as a user would, on dialog template 101
# opened by tests/e2e/dialog_viewer (a procedure that only reports):
#   1. the window: caption "Tarvek 1.2", a client area of 834 x 569 pixels
#      below a 20-pixel menu bar, a fixed size, a frame with only a close box;
#      a screenshot goes to <build-dir>/window-linux-template.png;
#   2. typing reaches the focused edit; Tab and Shift+Tab follow the template
#      order and pass over a disabled edit; Space toggles a focused check box
#      and notifies BN_CLICKED; a click on a disabled edit gives it nothing;
#   3. Enter and Escape send IDOK and IDCANCEL and do not close the window;
#   4. the menus by keyboard as on Windows: the first item highlighted on
#      Alt+letter, arrows that wrap, Return, Space and item letters that
#      choose, Left to the next menu, Tab ignored, Escape closing;
#   5. Alt+F4 sends WM_CLOSE, and the program ends with exit code 0;
#   6. at the screen's scale (TARVEK_SCALE=2, or the X resource Xft.dpi: 192)
#      the window is exactly twice the size; a screenshot goes to
#      <build-dir>/window-linux-template-2x.png.
# Usage: scripts/test-e2e-layer.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
viewer=$root/$build/bin/dialog_viewer
source "$root/scripts/e2e-lib.sh"
need_built "$viewer"
run_under_xvfb TARVEK_E2E_LAYER_UNDER_XVFB "$@"

viewer_pid=
make_scratch viewer_pid

# Counts check $1 as passed when the shell code $2 succeeds, else as failed.
check() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }

# Sends keys to the focused window and lets the program handle them.
keys() { xdotool key --delay 30 "$@"; sleep 0.2; }
typed() { xdotool type --delay 30 "$1"; sleep 0.2; }
out=$scratch/viewer.out
has_line() { grep -qxF -- "$1" "$out"; }

"$viewer" --disable 1051 --disable 1103 >"$out" 2>"$scratch/viewer.err" &
viewer_pid=$!
if ! window=$(wait_window "$editor_title"); then
  fail "the dialog opens with the caption \"$editor_title\""
  cat "$scratch/viewer.err"
  summary
  exit 1
fi
pass "the dialog opens with the caption \"$editor_title\""
sleep 0.3

# 1. The window.
info=$(xwininfo -id "$window")
check "client area 834 x 589 (569 below the menu bar)" \
  'grep -q "Width: 834" <<<"$info" && grep -q "Height: 589" <<<"$info"'
hints=$(xprop -id "$window" WM_NORMAL_HINTS _MOTIF_WM_HINTS)
check "fixed size: smallest and largest size are the window's" \
  'grep -q "minimum size: 834 by 589" <<<"$hints" && grep -q "maximum size: 834 by 589" <<<"$hints"'
check "frame asks for move and close only, no minimize or maximize box" \
  'grep -q "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a" <<<"$hints"'
shot=$root/$build/window-linux-template.png
import -window "$window" "$shot"
check "screenshot written to $build/window-linux-template.png" '[ -s "$shot" ]'
check "the screenshot shows the window's size" '[ "$(identify -format "%wx%h" "$shot")" = "834x589" ]'

# 2. Keyboard and mouse. The first tab stop, the vehicle list, has the focus.
xdotool windowfocus --sync "$window" 2>/dev/null || true
keys Tab; typed "12.5"          # Mass
keys Tab; typed "abc"           # Percent Submerged
keys Tab; typed "9"             # Seat Offset is disabled: Dimensions X
keys shift+Tab; typed "Z"       # back to Percent Submerged, its text selected
keys shift+Tab shift+Tab shift+Tab  # Mass, the vehicle list, round to SIT_IN_BOAT
keys space
# A click on the disabled first panel edit, then typing: it stays empty.
xdotool mousemove --window "$window" 720 62 click 1; sleep 0.2
typed "q"

# 3. Enter and Escape.
keys Return
keys Escape
check "Enter and Escape leave the window open" 'xdotool search --onlyvisible --name "^$editor_title\$" >/dev/null'

# 4. The menus by keyboard, as on Windows: Alt and a title's letter opens
# the menu with its first item highlighted; arrows wrap; Return, Space or
# an item's letter chooses; Left and Right go to the next menu; Tab does
# nothing; Escape closes without a command.
keys alt+f; keys x                 # Exit
keys alt+o; keys Down Return       # Set Corvale Directory
keys alt+f; keys Return            # Save
keys alt+f; keys Up Return         # Exit
keys alt+f; keys Down Down space   # Save
keys alt+f; keys Tab Escape        # nothing
keys alt+o; keys Left s            # Save

# 5. Alt+F4 closes.
keys alt+F4
if wait_exit "$viewer_pid"; then pass "Alt+F4 closes the window and the program ends with 0"; else fail "Alt+F4 closes the window and the program ends with 0"; fi
viewer_pid=

check "typing reaches the focused edit (Mass: 12.5)" 'has_line "text 1001 12.5"'
check "each typed character notifies EN_CHANGE" '[ "$(grep -cxF "command 1001 768" "$out")" -eq 4 ]'
check "Tab passes over the disabled edit (Dimensions X: 9, Seat Offset empty)" \
  'has_line "text 1029 9" && has_line "text 1051 "'
check "Shift+Tab goes back, and an edit reached by Tab has its text selected" 'has_line "text 1035 Z"'
check "Space toggles the focused check box and notifies BN_CLICKED" \
  'has_line "check 1026 1" && has_line "command 1026 0" && has_line "check 1047 0"'
check "a disabled edit takes no input from a click and typing" 'has_line "text 1103 "'
check "Enter sends IDOK and Escape IDCANCEL" 'has_line "command 1 0" && has_line "command 2 0"'
menu_commands=$(awk '$1 == "command" && $2 >= 40000 {printf "%s ", $2}' "$out")
check "the menus by keyboard pick Exit, Set Corvale Directory, Save, Exit, Save, nothing, Save ($menu_commands)" \
  '[ "$menu_commands" = "40006 40007 40009 40006 40009 40009 " ]'
check "Escape in a menu closes it without IDCANCEL" '[ "$(grep -cxF "command 2 0" "$out")" -eq 1 ]'
check "Alt+F4 arrives as WM_CLOSE and the dialog ends with 0" 'has_line "close" && has_line "result 0"'
check "nothing reaches the procedure after EndDialog" '[ "$(sed -n "/^close\$/,\$p" "$out" | grep -c "^command")" -eq 0 ]'

# 6. The screen's scale. Xft.dpi is set as xrdb sets it, on the root window.
# Opens the viewer with the environment "$@" and checks a window of twice the size.
check_double_size() {
  local how=$1 id pid
  shift
  env "$@" "$viewer" >/dev/null 2>"$scratch/scaled.err" &
  pid=$!
  if id=$(wait_window "$editor_title"); then
    sleep 0.3
    info=$(xwininfo -id "$id")
    check "$how: the window is 1668 x 1178, twice 834 x 589" \
      'grep -q "Width: 1668" <<<"$info" && grep -q "Height: 1178" <<<"$info"'
    [ "$how" = "TARVEK_SCALE=2" ] && import -window "$id" "$root/$build/window-linux-template-2x.png"
  else
    fail "$how: the window opens"; cat "$scratch/scaled.err"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
check_double_size "TARVEK_SCALE=2" TARVEK_SCALE=2
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
check_double_size "Xft.dpi 192" -u TARVEK_SCALE
xprop -root -remove RESOURCE_MANAGER

if ((failures)); then
  echo "--- viewer output"; cat "$out"; echo "--- viewer errors"; cat "$scratch/viewer.err"
fi
summary
