#!/usr/bin/env bash
# The end-to-end scripts once more under a real window manager (openbox) on
# Xvfb, so the title bar, the close box and the manager's own Alt+F4 are
# tried too:
#   1. scripts/test-e2e-layer.sh and scripts/test-e2e-editor.sh pass;
#   2. the editor on the demo game: the frame's caption is "Tarvek 1.2", the
#      manager offers no resizing and a request to resize changes nothing;
#   3. a click on the close box, and Alt+F4 (taken by the manager), each end
#      the program with exit code 0.
# Usage: scripts/test-e2e-wm.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
editor=$root/$build/bin/tarvek
command -v openbox >/dev/null || { echo "FAIL: openbox is missing: run scripts/install-deps.sh"; exit 1; }

source "$root/scripts/e2e-lib.sh"
need_built "$editor"
run_under_xvfb TARVEK_E2E_WM_UNDER_XVFB "$@"

wm_pid=
pid=
make_scratch pid wm_pid

openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# 1. The layer's and the editor's scripts, on this display and manager.
for script in test-e2e-layer.sh test-e2e-editor.sh; do
  if TARVEK_E2E_LAYER_UNDER_XVFB=1 TARVEK_E2E_UNDER_XVFB=1 "$root/scripts/$script" "$build" >"$scratch/$script.log" 2>&1; then
    pass "$script under openbox"
  else
    fail "$script under openbox"; cat "$scratch/$script.log"
  fi
done

# The editor on a copy of the demo game, its directory remembered.
game=$scratch/game
cp -r examples/demo-game "$game"
export XDG_CONFIG_HOME=$scratch/config
store=$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek
remember_folder "$store" "$game/"

# Starts the editor, setting $pid and $win; returns 1 when no window opens.
start_editor() {
  "$editor" >"$scratch/editor.err" 2>&1 &
  pid=$!
  win=$(wait_window "$editor_title") || { cat "$scratch/editor.err"; return 1; }
}

# The frame's extents as the manager gives them: left right top bottom.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ','; }

# 2. Caption and size.
if start_editor; then
  sleep 0.5
  extents=$(frame_extents "$win")
  name=$(xprop -id "$win" _NET_WM_NAME WM_NAME)
  if [ -n "$extents" ] && grep -qF "\"$editor_title\"" <<<"$name"; then
    pass "the manager frames the window with the caption \"$editor_title\""
  else
    fail "caption or frame: '$name', extents '$extents'"
  fi
  actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
  if grep -q _NET_WM_ACTION_CLOSE <<<"$actions" && ! grep -q _NET_WM_ACTION_RESIZE <<<"$actions"; then
    pass "the manager offers close but no resizing"
  else
    fail "allowed actions: $actions"
  fi
  xdotool windowsize "$win" 1000 700 2>/dev/null || true
  sleep 0.5
  info=$(xwininfo -id "$win")
  if grep -q "Width: 834" <<<"$info" && grep -q "Height: 589" <<<"$info"; then
    pass "a request to resize leaves the window 834 x 589"
  else
    fail "the window was resized: $(grep -E 'Width|Height' <<<"$info" | tr '\n' ' ')"
  fi

  # 3a. The close box: the rightmost button of the title bar.
  read -r _ right top _ <<<"$extents"
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  xdotool mousemove $((x + 834 + right - top / 2 - 2)) $((y - top / 2)) click 1
  if wait_exit "$pid"; then pass "the close box ends the editor with exit code 0"; else fail "close box: exit code $?"; fi
  pid=
else
  fail "the editor window opens under openbox"
fi

# 3b. Alt+F4, which the manager takes and turns into a close request.
if start_editor; then
  sleep 0.5
  xdotool windowactivate --sync "$win" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  if wait_exit "$pid"; then pass "Alt+F4 ends the editor with exit code 0"; else fail "Alt+F4: exit code $?"; fi
  pid=
else
  fail "the editor window opens again under openbox"
fi

summary
