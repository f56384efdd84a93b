#!/usr/bin/env bash
# End-to-end cases of the drop-down list under Xvfb, driven with xdotool,
# on dialog template 101 opened by tests/e2e/dialog_viewer with 20,000
# identifiers in the sorted vehicle list (which has the focus). Each case
# starts the viewer afresh, does what a user does, and checks the list's
# commands (CBN_SELCHANGE is 1) and the selection each one reported, as the
# Windows build does them under Wine:
#   - the open list: an override-redirect pop-up, whole rows inside the
#     template's dropped-down height, under the control, with a scroll bar;
#     above the control near the screen's bottom, also with the window
#     half off the screen;
#   - a second click on the arrow, a click outside, or another window
#     taking the focus closes it without a choice;
#   - keys in the open list choose as they go, each with CBN_SELCHANGE;
#     Enter keeps, Escape closes, a character chooses and closes;
#   - a click chooses, also the entry already selected; the wheel scrolls;
#   - in the closed list each character steps to the next entry starting
#     with it; the wheel steps through the entries;
#   - Alt+F4 closes the dialog from the closed list and from the open one;
#   - on a screen of 192 dpi, the editor on the demo game: a vehicle chosen
#     with the mouse in the open list, then IS_BOAT clicked, leaves the
#     labels drawn exactly as when the vehicle was chosen by keyboard (no
#     old text under the new).
# Usage: scripts/test-e2e-droplist.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
viewer=$root/$build/bin/dialog_viewer
source "$root/scripts/e2e-lib.sh"
need_built "$viewer"
run_under_xvfb TARVEK_E2E_DROPLIST_UNDER_XVFB "$@"

viewer_pid=
dpi_server=
make_scratch viewer_pid dpi_server
out=$scratch/viewer.out

# The open list is a pop-up (open_popup): "WIDTHxHEIGHT+X+Y", or nothing
# when no list is open.
open_list() { open_popup | awk '{print $2}'; }
# The vehicle list's selections, as reported after each of its commands.
selections() { awk '$1 == "selection" && $2 == 1000 {printf "%s ", $3}' "$out"; }
selected_texts() { awk '$1 == "selection" && $2 == 1000 {printf "%s ", $4}' "$out"; }
changes() { grep -cxF "command 1000 1" "$out" || true; }

# Starts the viewer; the window's left and top on the screen go to $wx, $wy.
start() {
  "$viewer" --fill 20000 >"$out" 2>"$scratch/viewer.err" &
  viewer_pid=$!
  window=$(wait_window "$editor_title") || { fail "the dialog opens"; return 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  client_position "$window"
  wx=$X wy=$Y
  sleep 0.3
}
# Ends the viewer with Alt+F4 unless it has ended; true when it ended with 0.
finish() {
  kill -0 "$viewer_pid" 2>/dev/null && { xdotool key alt+F4; sleep 0.2; }
  local status=0
  wait_exit "$viewer_pid" || status=$?
  viewer_pid=
  return "$status"
}
# Moves the pointer to the middle of row $1 of the open list (geometry $2).
row() {
  local geometry=$2 x y
  x=$(sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+.*/\1/' <<<"$geometry")
  y=$(sed 's/.*+//' <<<"$geometry")
  xdotool mousemove $((x + 40)) $((y + 1 + $1 * row_height + row_height / 2))
  sleep 0.15
}
check() { if eval "$2"; then pass "$1"; else fail "$1"; echo "   selections: $(selections)"; fi; }

# The closed vehicle list: dialog units (9, 9) with the base units 6 x 13
# at 96 dpi, below the menu bar, 21 pixels high; its template height is 280
# dialog units (455 pixels) with the list open.
closed_x=14 closed_y=$((20 + 15)) closed_height=21 dropped_height=455

# --- The open list ---------------------------------------------------------
start
key F4
geometry=$(open_list)
if [[ "$geometry" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  pass "F4 opens the list as a pop-up the window manager leaves alone ($geometry)"
  check "it opens under the control, as wide as it" \
    '[ "$x" -eq $((wx + closed_x)) ] && [ "$y" -eq $((wy + closed_y + closed_height)) ] && [ "$w" -eq 221 ]'
  check "with 20,000 entries it stays inside the dropped-down height ($h <= $((dropped_height - closed_height)))" \
    '[ "$h" -le $((dropped_height - closed_height)) ] && [ "$h" -ge $((dropped_height - closed_height - 20)) ]'
  shot=$scratch/open.png
  import -window root "$scratch/screen.png"
  convert "$scratch/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$shot"
  # The scroll bar's column is grey, the rows' background white.
  bar=$(convert "$shot" -crop "8x$((h - 40))+$((w - 10))+20" -format "%[fx:mean]" info:)
  rows=$(convert "$shot" -crop "8x$((h - 40))+$((w - 40))+20" -format "%[fx:mean]" info:)
  check "with a scroll bar at its right (mean $bar, rows $rows)" \
    'awk -v b="$bar" -v r="$rows" "BEGIN {exit !(b < 0.9 && r > 0.9)}"'
else
  fail "F4 opens the list (no pop-up found)"
fi
row_height=13
key Escape
check "Escape closes it" '[ -z "$(open_list)" ]'
check "and sends no CBN_SELCHANGE" '[ "$(changes)" -eq 0 ]'
finish || true

# --- Closing the list without choosing; where it opens ---------------------
start
arrow_x=$((wx + closed_x + 221 - 8)) arrow_y=$((wy + closed_y + closed_height / 2))
xdotool mousemove "$arrow_x" "$arrow_y" click 1
sleep 0.3
check "a click on the arrow opens the list" '[ -n "$(open_list)" ]'
xdotool click 1
sleep 0.3
check "a second click on the arrow closes it" '[ -z "$(open_list)" ]'
xdotool mousemove "$arrow_x" "$arrow_y" click 1
sleep 0.3
xdotool mousemove $((wx + 600)) $((wy + 300)) click 1
sleep 0.3
check "a click outside it closes it" '[ -z "$(open_list)" ]'
# Without a window manager only: a manager (openbox) may hand the focus
# straight back to the editor when it goes to the root window.
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  key F4
  root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
  xdotool windowfocus "$root_id" 2>/dev/null || true
  sleep 0.6
  check "another window taking the focus closes it" '[ -z "$(open_list)" ]'
fi
check "and none of these sent CBN_SELCHANGE" '[ "$(changes)" -eq 0 ]'
# Near the screen's bottom the list opens above its box; with the window
# dragged half off the screen's left edge it stays on the screen.
xdotool windowmove "$window" -200 700
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
client_position "$window"
key F4
geometry=$(open_list)
if [[ "$geometry" =~ ^([0-9]+)x([0-9]+)[+]([-0-9]+)[+]([-0-9]+)$ ]]; then
  h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  check "near the bottom it opens just above its box, at the screen's left edge ($geometry, window at $X,$Y)" \
    '[ "$x" -eq 0 ] && [ $((y + h)) -eq $((Y + closed_y)) ]'
else
  fail "near the bottom F4 opens the list (no pop-up found)"
fi
key Escape
finish || true

# --- Keys in the open list -------------------------------------------------
start
key F4
key Down
key Down
geometry=$(open_list)
h=$(sed 's/^[0-9]*x\([0-9]*\)+.*/\1/' <<<"$geometry")
page=$(((h - 2) / row_height))
key Next
key End
key Home
key Down
key Return
check "Enter closes the open list" '[ -z "$(open_list)" ]'
check "Down, Down, Page Down, End, Home, Down each choose at once with CBN_SELCHANGE; Enter adds none" \
  '[ "$(selections)" = "1 2 $((page - 1)) 19999 0 1 " ]'
key F4
key End
key Escape
check "Escape keeps what the keys chose" '[ "$(selections | awk "{print \$NF}")" = 19999 ]'
finish || true

# --- Typing ----------------------------------------------------------------
start
key b
key b
xdotool type --delay 20 "bc"
sleep 0.3
key F4
key d
check "a character in the open list chooses and closes it" '[ -z "$(open_list)" ]'
texts=($(selected_texts))
indexes=($(selections))
check "each character steps to the next entry starting with it (${texts[*]})" \
  '[ "${#texts[@]}" -eq 5 ] && [[ ${texts[0]} == B* && ${texts[1]} == B* && ${texts[2]} == B* && ${texts[3]} == C* && ${texts[4]} == D* ]] &&
   [ "${indexes[1]}" -eq $((indexes[0] + 1)) ] && [ "${indexes[2]}" -eq $((indexes[1] + 1)) ]'
finish || true

# --- Clicks and the wheel --------------------------------------------------
start
key F4
geometry=$(open_list)
row 0 "$geometry"
xdotool click 1
sleep 0.2
check "a click on the entry already selected closes the list and sends CBN_SELCHANGE" \
  '[ -z "$(open_list)" ] && [ "$(selections)" = "0 " ]'
key F4
geometry=$(open_list)
row 5 "$geometry"
key Escape
check "Escape after the pointer went over another row changes nothing" '[ "$(selections)" = "0 " ]'
key F4
geometry=$(open_list)
row 3 "$geometry"
xdotool click 5 click 5
sleep 0.2
xdotool click 1
sleep 0.2
check "the wheel scrolls three rows a notch; a click chooses the row under the pointer" '[ "$(selections)" = "0 9 " ]'
xdotool mousemove $((wx + closed_x + 40)) $((wy + closed_y + 10))
xdotool click 5
sleep 0.2
check "the wheel over the focused, closed list steps to the next entry" '[ "$(selections)" = "0 9 10 " ]'
key F4
geometry=$(open_list)
row 1 "$geometry"
xdotool click 1
sleep 0.2
check "the list opens with the selected entry at the top" '[ "$(selections)" = "0 9 10 11 " ]'
key End
key F4
geometry=$(open_list)
row 0 "$geometry"
xdotool click 1
sleep 0.2
page=$((($(sed 's/^[0-9]*x\([0-9]*\)+.*/\1/' <<<"$geometry") - 2) / row_height))
check "  or with the last page in view near the end" '[ "$(selections)" = "0 9 10 11 19999 $((20000 - page)) " ]'
finish || true

# --- Alt+F4 ----------------------------------------------------------------
start
key alt+F4
if finish; then pass "Alt+F4 closes the dialog while the closed list has the focus"; else fail "Alt+F4 closes the dialog while the closed list has the focus"; fi
check "  as WM_CLOSE, the dialog ending with 0" 'grep -qxF close "$out" && grep -qxF "result 0" "$out"'
start
key F4
key alt+F4
if finish; then pass "Alt+F4 closes the dialog while the list is open"; else fail "Alt+F4 closes the dialog while the list is open"; fi
check "  as WM_CLOSE, the dialog ending with 0" 'grep -qxF close "$out" && grep -qxF "result 0" "$out"'

# --- The window after the list closes, at 192 dpi --------------------------
# The editor on a scratch copy of the demo game, on a display of its own
# started with -dpi 192 (and no Xft.dpi, so the dialog stays at scale 1).
editor=$root/$build/bin/tarvek
game=$scratch/game
cp -r examples/demo-game "$game"
store=$scratch/config/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek
remember_folder "$store" "$game/"
Xvfb -displayfd 3 $xvfb_screen -dpi 192 -noreset -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
dpi_server=$!
for _ in $(seq 1 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
# Chooses SILTSKIFF by keyboard or by mouse, then clicks IS_BOAT off; the
# Suspension group's labels go to $1.
labels_after() {
  local how=$1 shot=$2 window wx wy
  XDG_CONFIG_HOME=$scratch/config "$editor" >/dev/null 2>&1 &
  viewer_pid=$!
  window=$(wait_window "$editor_title") || { fail "the editor opens at 192 dpi"; return 1; }
  client_position "$window"
  wx=$X wy=$Y
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove $((wx + 400)) $((wy + 300))
  sleep 0.3
  if [ "$how" = keyboard ]; then
    key s
  else
    xdotool mousemove $((wx + closed_x + 40)) $((wy + closed_y + 10)) click 1
    sleep 0.3
    row 14 "$(open_list)"   # SILTSKIFF, the 15th vehicle
    xdotool click 1
    sleep 0.3
  fi
  import -window root "$scratch/screen.png"
  convert "$scratch/screen.png" -crop "300x160+$((wx + 250))+$((wy + 20))" +repage "$shot.boat.png"
  # IS_BOAT: dialog units (441, 312), 46 x 10, below the menu bar.
  xdotool mousemove $((wx + 667)) $((wy + 532)) click 1
  sleep 0.3
  import -window root "$scratch/screen.png"
  convert "$scratch/screen.png" -crop "300x160+$((wx + 250))+$((wy + 20))" +repage "$shot"
  finish || true
}
row_height=13
if DISPLAY=:$(head -1 "$scratch/display") labels_after keyboard "$scratch/keys.png" &&
   DISPLAY=:$(head -1 "$scratch/display") labels_after mouse "$scratch/mouse.png"; then
  check "the boat's labels were shown before IS_BOAT was clicked" \
    '[ "$(compare -metric AE "$scratch/keys.png.boat.png" "$scratch/keys.png" null: 2>&1)" != 0 ]'
  check "after a choice in the open list the labels are drawn as after one by keyboard" \
    '[ "$(compare -metric AE "$scratch/keys.png" "$scratch/mouse.png" null: 2>&1)" = 0 ]'
fi
kill "$dpi_server" 2>/dev/null || true

if ((failures)); then
  echo "--- last viewer output"; cat "$out"; echo "--- viewer errors"; cat "$scratch/viewer.err"
fi
summary
