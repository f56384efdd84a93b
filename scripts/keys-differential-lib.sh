# The keyboard compared: the same seeded random key sequences go to the Linux
# editor and to the Windows editor under Wine, each on its own Xvfb display,
# and after each sequence both save; the saved files and the windows shown
# must be the same. Wine stands for Windows here: where the two differ, the
# Linux layer is the one to change.
# Also the message boxes compared: the same three boxes shown by the system
# under Wine and by the Linux layer, measured.
# Sourced by scripts/test-windows.sh after scripts/e2e-lib.sh and
# scripts/wine-scenario-lib.sh (which set wine, out, pass, fail and the
# waits); sets no shell options of its own.
#
#   TARVEK_KEYS_SEED    the first sequence's seed (default 2301); sequence i
#                       has seed + i. Both editors run through all sequences,
#                       so a sequence run alone starts where a fresh start
#                       leaves the focus, not where the earlier ones did.
#   TARVEK_KEYS_COUNT   how many sequences (default 60)
# After a difference both editors start again on the file Wine saved, so
# one difference is told once.

# The keys a sequence draws from (xdotool names), one entry each; a key
# listed twice comes twice as often. Opening a menu is always followed by
# Escape twice, so no sequence can choose Exit or the folder browser: the
# first Escape closes the menu, the second leaves the menu bar (or, where
# the first already left it, is Escape in the dialog, which does nothing).
keys_pool=(
  Home End Prior Next shift+Home shift+End shift+Left shift+Right
  Left Right Up Down Up Down shift+Up shift+Down
  Delete BackSpace BackSpace ctrl+a ctrl+c ctrl+v ctrl+x ctrl+z
  Tab Tab Tab shift+Tab space Return Escape
  a b c d e f g h k m n p r s t w z shift+a shift+d shift+s
  0 1 2 3 4 5 6 7 8 9 period minus
  "alt+f Escape Escape" "alt+o Escape Escape" "alt+f Right Escape Escape" "alt+o Down Escape Escape"
)

# Prints the keys of sequence $1 (its seed), one entry a line: 4 to 16 of them.
key_sequence() {
  RANDOM=$1
  local count=$((4 + RANDOM % 13)) i
  for ((i = 0; i < count; i++)); do
    echo "${keys_pool[RANDOM % ${#keys_pool[@]}]}"
  done
}

# Presses the keys of file $2 in display $1's focused window, $keys_gap
# milliseconds apart.
press_keys() {
  local keys=()
  mapfile -t keys <"$2"
  # shellcheck disable=SC2068  # a menu entry is several keys
  DISPLAY=$1 xdotool key --delay "$keys_gap" ${keys[@]} || true
}

# The titles of display $1's visible named windows, sorted, on one line.
shown_windows() {
  local id
  for id in $(DISPLAY=$1 xdotool search --onlyvisible --name '.' 2>/dev/null); do
    DISPLAY=$1 xdotool getwindowname "$id" 2>/dev/null
  done | sort | tr '\n' '|'
}

# File > Save in display $1, answering what it asks with Yes and its report
# with Enter; prints the titles of the boxes it showed.
save_on() {
  local d=$1 box title boxes=
  DISPLAY=$d xdotool key alt+f || true
  sleep 0.3
  DISPLAY=$d xdotool key s || true
  for _ in 1 2 3; do
    box=
    for _ in $(seq 1 "$wait_tries"); do
      box=$(DISPLAY=$d xdotool search --onlyvisible --name '^(Info|Warning|Error)$' 2>/dev/null | head -1) || true
      [ -n "$box" ] && break
      sleep "$wait_step"
    done
    [ -n "$box" ] || { boxes+="(none)"; break; }
    title=$(DISPLAY=$d xdotool getwindowname "$box" 2>/dev/null) || true
    boxes+="$title "
    DISPLAY=$d xdotool windowfocus --sync "$box" 2>/dev/null || true
    sleep 0.1
    if [ "$title" = Warning ]; then DISPLAY=$d xdotool key y || true; else DISPLAY=$d xdotool key Return || true; fi
    for _ in $(seq 1 "$wait_tries"); do
      DISPLAY=$d xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || break
      sleep "$wait_step"
    done
    [ "$title" = Warning ] || break
  done
  echo "$boxes"
}

# Starts the two editors on fresh copies of the game file $1: the Linux one
# ($keys_linux) on display $keys_linux_display, the Windows one ($keys_wine)
# under $wine on $DISPLAY. Sets linux_pid, wine_pid, linux_win, wine_win.
start_both_editors() {
  local file=$1
  rm -rf "$out/keys-linux" "$out/keys-wine"
  for side in linux wine; do
    mkdir -p "$out/keys-$side/data"
    cp "$file" "$out/keys-$side/data/handling.cfg"
  done
  remember_folder "$out/keys-config/tarvek/registry/HKEY_CURRENT_USER/Software/Tarvek" "$out/keys-linux/"
  DISPLAY=$keys_linux_display XDG_CONFIG_HOME=$out/keys-config "$keys_linux" >"$out/keys-linux.err" 2>&1 &
  linux_pid=$!
  remember_game_dir "$out/keys-wine"
  "$wine" "$keys_wine" >/dev/null 2>&1 &
  wine_pid=$!
  linux_win=$(DISPLAY=$keys_linux_display wait_window "$editor_title") &&
    wine_win=$(wait_window "$editor_title") || return 1
  sleep 0.5
  DISPLAY=$keys_linux_display xdotool windowfocus --sync "$linux_win" 2>/dev/null || true
  focus "$wine_win"
}

# Ends both editors (File > Exit; killed if that fails).
stop_both_editors() {
  DISPLAY=$keys_linux_display xdotool windowfocus "$linux_win" key alt+f x 2>/dev/null || true
  focus "$wine_win"
  xdotool key alt+f || true
  sleep 0.3
  xdotool key x || true
  wait_exit "$linux_pid" >/dev/null || true
  wait_exit "$wine_pid" >/dev/null || true
}

# Starts an Xvfb for the Linux programs beside Wine's (its number written to
# $out/$1-display): sets linux_display (":N") and linux_display_pid.
start_linux_display() {
  Xvfb -displayfd 4 $xvfb_args -nolisten tcp 4>"$out/$1-display" >/dev/null 2>&1 &
  linux_display_pid=$!
  for _ in $(seq 1 50); do
    [ -s "$out/$1-display" ] && break
    sleep 0.1
  done
  [ -s "$out/$1-display" ] || return 1
  linux_display=:$(head -1 "$out/$1-display")
}

# The comparison, Linux editor $1 and Windows editor $2 on the demo game.
scenario_keys_differential() {
  keys_linux=$1 keys_wine=$2
  local seed=${TARVEK_KEYS_SEED:-2301} count=${TARVEK_KEYS_COUNT:-60} i s differences=0
  local linux_boxes wine_boxes linux_windows wine_windows start=$SECONDS
  keys_gap=60
  if [ ! -x "$keys_linux" ]; then
    # Under ./test.sh (which sets TARVEK_LINUX_SAVED) the Linux build is there.
    if [ -n "${TARVEK_LINUX_SAVED:-}" ]; then
      fail "the Linux editor $keys_linux is not built: build it first (cmake --build --preset default)"
    else
      echo "SKIP: the keyboard comparison: no Linux editor at $keys_linux (cmake --build --preset default)"
    fi
    return
  fi
  local linux_xvfb
  start_linux_display keys || { fail "the keyboard comparison: no second Xvfb"; return; }
  keys_linux_display=$linux_display linux_xvfb=$linux_display_pid
  if ! start_both_editors examples/demo-game/data/handling.cfg; then
    fail "the keyboard comparison: an editor did not open"
    kill "$linux_pid" "$wine_pid" "$linux_xvfb" 2>/dev/null || true
    return
  fi
  echo "keyboard comparison: $count sequences, seeds $seed to $((seed + count - 1))"
  for ((i = 0; i < count; i++)); do
    s=$((seed + i))
    key_sequence "$s" >"$out/keys-$s.txt"
    press_keys "$keys_linux_display" "$out/keys-$s.txt" &
    press_keys "$DISPLAY" "$out/keys-$s.txt"
    wait $! || true
    sleep 0.4
    linux_windows=$(shown_windows "$keys_linux_display")
    wine_windows=$(shown_windows "$DISPLAY")
    save_on "$keys_linux_display" >"$out/keys-linux-boxes" &
    save_on "$DISPLAY" >"$out/keys-wine-boxes"
    wait $! || true
    linux_boxes=$(cat "$out/keys-linux-boxes")
    wine_boxes=$(cat "$out/keys-wine-boxes")
    if [ "$linux_windows" = "$wine_windows" ] && [ "$linux_boxes" = "$wine_boxes" ] &&
       cmp -s "$out/keys-linux/data/handling.cfg" "$out/keys-wine/data/handling.cfg"; then
      continue
    fi
    differences=$((differences + 1))
    echo "keys seed $s: $(tr '\n' ' ' <"$out/keys-$s.txt")"
    [ "$linux_windows" = "$wine_windows" ] || echo "  windows: Linux $linux_windows, Wine $wine_windows"
    [ "$linux_boxes" = "$wine_boxes" ] || echo "  Save's boxes: Linux $linux_boxes, Wine $wine_boxes"
    diff <(tr -d '\r' <"$out/keys-linux/data/handling.cfg") <(tr -d '\r' <"$out/keys-wine/data/handling.cfg") |
      grep '^[<>]' | sed 's/^</  Linux:/; s/^>/  Wine: /' | cut -c1-160  || true
    cp "$out/keys-wine/data/handling.cfg" "$out/keys-restart.cfg"
    stop_both_editors
    start_both_editors "$out/keys-restart.cfg" || { fail "the keyboard comparison: an editor did not open again"; break; }
  done
  stop_both_editors
  kill "$linux_xvfb" 2>/dev/null || true
  [ "$differences" = 0 ] &&
    pass "$count key sequences (seeds $seed to $((seed + count - 1))) save the same file and show the same windows on Linux and under $kind ($((SECONDS - start)) s)" ||
    fail "$differences of $count key sequences differ between Linux and $kind (seeds and keys above; TARVEK_KEYS_SEED and TARVEK_KEYS_COUNT run them again)"
}

# Shows box $1 (caption $2, text $3 with "\n" for line breaks, MB_ flags $4
# in hex) with message_box_probe.exe $5 under Wine and with the layer's probe
# $6 on display $linux_display; prints the client sizes "W H W H" (Wine's
# unmanaged window less the frame Wine draws: 2 pixels each side, a caption
# 19 high), or nothing when a box did not show.
measure_boxes() {
  local wine_pid linux_pid id lid wine_size linux_size
  "$wine" "$5" "$2" "$3" "$4" >/dev/null 2>&1 &
  wine_pid=$!
  DISPLAY=$linux_display "$6" message-box "$2" "$3" "$4" >/dev/null 2>&1 &
  linux_pid=$!
  if id=$(wait_window "$2") && lid=$(DISPLAY=$linux_display wait_window "$2"); then
    sleep 0.5
    wine_size=$(xwininfo -id "$id" | awk '/Width:/ {w = $2 - 4} /Height:/ {h = $2 - 23} END {print w, h}')
    linux_size=$(DISPLAY=$linux_display xwininfo -id "$lid" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
    import -window "$id" "$out/box-${1// /-}-wine.png" 2>/dev/null || true
    DISPLAY=$linux_display import -window "$lid" "$out/box-${1// /-}-linux.png" 2>/dev/null || true
    echo "$wine_size $linux_size"
    focus "$id"
    xdotool key Return 2>/dev/null || true
    DISPLAY=$linux_display xdotool windowfocus "$lid" key Return 2>/dev/null || true
  fi
  wait_exit "$wine_pid" >/dev/null || true
  wait_exit "$linux_pid" >/dev/null || true
}

# The editor's kinds of box under Wine (message_box_probe.exe $1) and on
# Linux (platform_services_probe $2): one line, eight lines, a long path.
# The fonts differ a little, so the client areas must agree to within 12
# pixels across and 2 pixels a line down (laid out otherwise, a box is 80
# pixels too wide for one line, or several hundred for a path).
scenario_message_box_layout() {
  local probe=$1 linux_probe=$2 name caption text type lines size ww wh lw lh
  if [ ! -x "$linux_probe" ]; then
    if [ -n "${TARVEK_LINUX_SAVED:-}" ]; then fail "the layer's probe $linux_probe is not built"
    else echo "SKIP: message boxes compared: no $linux_probe (cmake --build --preset default)"; fi
    return
  fi
  start_linux_display boxes || { fail "message boxes compared: no second Xvfb"; return; }
  local path='Tarvek could not write /home/modder/games/Corvale-Definitive-Edition-Modding-Workspace/mods/heavy-trucks-and-buses-overhaul-v3.2.1/staging/build-output/data/handling.cfg: Permission denied'
  local eight='Tarvek reads 6 values only in part:\nline 91: SKARVEL fMass\nline 92: NETTLECAB fDragMult\nline 95: ZIPPET nFlags\nline 96: ALDERVAN fMass\nline 97: BRACKENBUS fTractionBias\nline 98: DELMORRAN fBrakeBias\nSave anyway?'
  while IFS='|' read -r name caption type lines text <&5; do
    size=$(measure_boxes "$name" "$caption" "$text" "$type" "$probe" "$linux_probe")
    if [ -z "$size" ]; then
      fail "message box '$name': a box did not show"
      continue
    fi
    read -r ww wh lw lh <<<"$size"
    if ((lw - ww <= 12 && ww - lw <= 12 && lh - wh <= 2 * lines + 2 && wh - lh <= 2 * lines + 2)); then
      pass "message box '$name': ${lw}x${lh} on Linux, ${ww}x${wh} under $kind"
    else
      fail "message box '$name': ${lw}x${lh} on Linux, ${ww}x${wh} under $kind ($out/box-*.png)"
    fi
  done 5<<BOXES
one line|Info|0|1|Saved handling.cfg
eight lines|Warning|134|8|$eight
long path|Error|40|4|$path
BOXES
  kill "$linux_display_pid" 2>/dev/null || true
}
