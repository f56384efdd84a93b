#!/usr/bin/env bash
# The end-to-end scripts once more under real window managers on Xvfb:
# openbox, and xfwm4 with its compositor on, as desktops run them. Under
# each manager:
#   1. the layer's, drop-down list's, editor's, message box and folder
#      browser's, and start-up scripts pass;
#   2. the editor on the demo game: the frame's caption is "Tarvek 1.2", the
#      manager offers closing but no resizing, maximizing or minimizing (the
#      template's modal dialog frame; openbox keeps its minimize box for
#      every window), a request to resize changes nothing,
#      and WM_CLASS names the program;
#   3. an open list is a pop-up without a frame, just below its box, its
#      selected row drawn there;
#   4. a message box is a dialog transient for the editor, centred over it,
#      kept out of the task bar;
#   5. a click on the close box, and Alt+F4 (taken by the manager), each end
#      the program with exit code 0.
# Usage: scripts/test-e2e-wm.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
editor=$root/$build/bin/tarvek
for program in openbox xfwm4 dbus-run-session; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is missing: run scripts/install-deps.sh"; exit 1; }
done

source "$root/scripts/e2e-lib.sh"
need_built "$editor"
run_under_xvfb TARVEK_E2E_WM_UNDER_XVFB "$@"

wm_pid=
pid=
make_scratch pid
# The manager runs in a process group of its own (xfwm4 with its session
# bus and settings daemon), ended as a whole.
stop_manager() {
  [ -n "$wm_pid" ] && kill -- "-$wm_pid" 2>/dev/null || true
  wm_pid=
  sleep 0.5
}
trap 'stop_manager; end_scratch' EXIT

# Starts manager $1 and waits until it has taken the screen.
start_manager() {
  case $1 in
  openbox) setsid openbox --sm-disable >"$scratch/$1.log" 2>&1 & ;;
  xfwm4) setsid dbus-run-session -- xfwm4 --compositor=on >"$scratch/$1.log" 2>&1 & ;;
  esac
  wm_pid=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  # xfwm4 takes a moment more to manage windows after announcing itself.
  sleep 1
}

game=$scratch/game
cp -r examples/demo-game "$game"
export XDG_CONFIG_HOME=$scratch/config
store=$XDG_CONFIG_HOME/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek

# Starts the editor, setting $pid and $win; returns 1 when no window opens.
start_editor() {
  remember_folder "$store" "$game/"
  "$editor" >"$scratch/editor.err" 2>&1 &
  pid=$!
  win=$(wait_window "$editor_title") || { cat "$scratch/editor.err"; return 1; }
  sleep 0.5
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.3
}

# Ends the editor with Alt+F4 and waits for it.
end_editor() {
  xdotool key --clearmodifiers alt+F4
  wait_exit "$pid" || true
  pid=
}

# The frame's extents as the manager gives them: left right top bottom.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ','; }
# Absolute left and top of window $1's client area.
client_at() { client_position "$1"; echo "$X $Y"; }
client_size() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'; }

under_manager() {
  local manager=$1 script extents name actions x y cx cy box transient state bx by bw bh
  start_manager "$manager"

  # 1. The end-to-end scripts, on this display and manager.
  for script in test-e2e-layer.sh test-e2e-droplist.sh test-e2e-editor.sh test-e2e-services.sh test-e2e-startup.sh; do
    if TARVEK_E2E_LAYER_UNDER_XVFB=1 TARVEK_E2E_UNDER_XVFB=1 TARVEK_E2E_DROPLIST_UNDER_XVFB=1 \
       TARVEK_E2E_SERVICES_UNDER_XVFB=1 "$root/scripts/$script" "$build" >"$scratch/$script.log" 2>&1; then
      pass "$script under $manager"
    else
      fail "$script under $manager"; grep -v "^PASS" "$scratch/$script.log"
    fi
  done

  # 2. The frame.
  if ! start_editor; then
    fail "the editor window opens under $manager"
    stop_manager
    return
  fi
  extents=$(frame_extents "$win")
  name=$(xprop -id "$win" _NET_WM_NAME WM_NAME)
  if [ -n "$extents" ] && grep -qF "\"$editor_title\"" <<<"$name"; then
    pass "$manager frames the window with the caption \"$editor_title\""
  else
    fail "$manager: caption or frame: '$name', extents '$extents'"
  fi
  # openbox keeps its minimize box whatever a window's hints say; xfwm4
  # follows them.
  actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
  refused="RESIZE|MAXIMIZE"
  [ "$manager" = xfwm4 ] && refused+="|MINIMIZE"
  if grep -q _NET_WM_ACTION_CLOSE <<<"$actions" && ! grep -qE "_NET_WM_ACTION_($refused)" <<<"$actions"; then
    pass "$manager offers closing, but none of ${refused//|/, }"
  else
    fail "$manager: allowed actions: $actions"
  fi
  if xprop -id "$win" WM_CLASS | grep -qF '"tarvek"'; then
    pass "WM_CLASS names the program"
  else
    fail "WM_CLASS: $(xprop -id "$win" WM_CLASS)"
  fi
  xdotool windowsize "$win" 1000 700 2>/dev/null || true
  sleep 0.5
  if [ "$(client_size "$win")" = "834 589" ]; then
    pass "$manager: a request to resize leaves the window 834 x 589"
  else
    fail "$manager: the window was resized to $(client_size "$win")"
  fi

  # 3. Each list opened with a click on its arrow, and the File menu: a
  # pop-up without a frame, just below its box; the vehicle list's first
  # row is its selected vehicle, drawn highlighted right there.
  read -r x y <<<"$(client_at "$win")"
  local list left top width
  for list in "vehicle 14 35 221" "drive 126 516 98" "engine 126 547 98" "front 312 363 59" "rear 456 363 59"; do
    read -r list left top width <<<"$list"
    xdotool mousemove $((x + left + width - 8)) $((y + top + 10)) click 1
    sleep 0.4
    read -r _ geometry <<<"$(open_popup)"
    if [[ "${geometry:-}" =~ ^([0-9]+)x([0-9]+)[+]([-0-9]+)[+]([-0-9]+)$ ]] &&
       [ "${BASH_REMATCH[1]}" -eq "$width" ] && [ "${BASH_REMATCH[3]}" -eq $((x + left)) ] &&
       [ "${BASH_REMATCH[4]}" -eq $((y + top + 21)) ]; then
      pass "$manager: the $list list opens as a pop-up without a frame just below its box ($geometry)"
    else
      fail "$manager: the $list list: pop-up '${geometry:-none}', its box at $((x + left)),$((y + top))"
    fi
    if [ "$list" = vehicle ] && [ -n "${geometry:-}" ]; then
      import -window root "$scratch/$manager-list.png"
      read -r blue red <<<"$(convert "$scratch/$manager-list.png" -format \
        "%[fx:int(255*p{$((x + left + 20)),$((y + top + 27))}.b)] %[fx:int(255*p{$((x + left + 20)),$((y + top + 27))}.r)]" info:)"
      if [ "$blue" -gt 100 ] && [ "$red" -lt 60 ]; then
        pass "$manager: the selected vehicle is drawn at the list's top"
      else
        fail "$manager: the list's top row has colour (r $red, b $blue), not the selection's"
      fi
    fi
    key Escape
    [ -z "$(open_popup)" ] || fail "$manager: Escape leaves the $list list open"
  done
  key alt+f
  read -r _ geometry <<<"$(open_popup)"
  if [[ "${geometry:-}" =~ ^([0-9]+)x([0-9]+)[+]([-0-9]+)[+]([-0-9]+)$ ]] &&
     [ "${BASH_REMATCH[3]}" -ge "$x" ] && [ "${BASH_REMATCH[3]}" -le $((x + 10)) ] &&
     [ "${BASH_REMATCH[4]}" -ge $((y + 15)) ] && [ "${BASH_REMATCH[4]}" -le $((y + 25)) ]; then
    pass "$manager: the File menu opens as a pop-up just below the menu bar ($geometry)"
  else
    fail "$manager: the File menu: pop-up '${geometry:-none}', the window's client area at $x,$y"
  fi
  key Escape

  # 4. A message box: File > Save (its first item) says where it saved.
  key alt+f
  key Return
  if box=$(wait_window Info); then
    sleep 0.5
    transient=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{print $NF}')
    state=$(xprop -id "$box" _NET_WM_STATE _NET_WM_WINDOW_TYPE)
    if [ "$((transient))" -eq "$((win))" ] && grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state" &&
       grep -q _NET_WM_WINDOW_TYPE_DIALOG <<<"$state"; then
      pass "$manager: the message box is a dialog transient for the editor, not in the task bar"
    else
      fail "$manager: message box transient for '$transient' (editor $win), $state"
    fi
    read -r bx by <<<"$(client_at "$box")"
    read -r bw bh <<<"$(client_size "$box")"
    cx=$((bx + bw / 2 - (x + 417))) cy=$((by + bh / 2 - (y + 294)))
    if [ "${cx#-}" -le 2 ] && [ "${cy#-}" -le 2 ]; then
      pass "$manager: the message box is centred over the editor"
    else
      fail "$manager: the message box's centre is $cx,$cy off the editor's"
    fi
    import -window root "$scratch/$manager-box.png"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    key Return
  else
    fail "$manager: the Info box opens after File > Save"
  fi

  # 5a. The close box: the rightmost button of the title bar.
  sleep 0.3
  read -r _ right top _ <<<"$extents"
  xdotool mousemove $((x + 834 + right - top / 2 - 2)) $((y - top / 2)) click 1
  if wait_exit "$pid"; then pass "$manager: the close box ends the editor with exit code 0"; else fail "$manager: close box: exit code $?"; fi
  pid=

  # 5b. Alt+F4, which the manager takes and turns into a close request.
  if start_editor; then
    xdotool key --clearmodifiers alt+F4
    if wait_exit "$pid"; then pass "$manager: Alt+F4 ends the editor with exit code 0"; else fail "$manager: Alt+F4: exit code $?"; fi
    pid=
  else
    fail "the editor window opens again under $manager"
  fi
  stop_manager
}

under_manager openbox
under_manager xfwm4
summary
