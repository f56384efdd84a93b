# The editor's scenarios under Wine and Xvfb, shared by the Windows stages
# (scripts/test-windows.sh: the 64-bit build under wine64;
# scripts/test-windows32.sh: the 32-bit product under 32-bit Wine).
# Sourced after scripts/e2e-lib.sh; sets no shell options of its own.
#
# Each stage sets, before calling these:
#   wine    a command that runs a Windows program in the stage's prefix
#   kind    how the stage names its Wine in messages ("wine64", "32-bit Wine")
#   out     a scratch folder for this run (made anew by the stage)
# and passes the programs to each scenario. A new scenario is a function
# here taking the programs it needs; each stage calls it after the others.

key_reg='HKCU\Software\Tarvek'

# Stages and checks timed: a passed check also shows the seconds since its
# stage began.
pass() { echo "PASS: $1 [$((SECONDS - stage_start)) s]"; passes=$((passes + 1)); }
started=$SECONDS
stage_start=$SECONDS
stage() { echo "== $1"; stage_start=$SECONDS; }
stage_time() { echo "   ($1: $((SECONDS - stage_start)) s)"; }

# Wine is slower than the Linux editor: windows and exits are waited for up
# to $1 seconds, and each key is given 0.2 s.
wine_waits() {
  wait_step=0.2
  wait_tries=$(($1 * 5))
  key_pause=0.2
}
wine_waits 30

# Starts Xvfb on a free display (its number written to fd 3) and exports
# DISPLAY; sets xvfb_pid for the stage's cleanup. The display comes before
# the prefix: a prefix made without one shows no window the first time a
# program asks for one.
start_display() {
  # Xvfb ends with the stage, however the stage ends (SIGKILL too).
  setpriv --pdeathsig TERM Xvfb -displayfd 3 $xvfb_args -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  local display_number=
  for _ in $(seq 1 50); do
    display_number=$(head -1 "$out/display")
    [ -n "$display_number" ] && break
    sleep 0.1
  done
  [ -n "$display_number" ] || { fail "Xvfb did not start"; return 1; }
  export DISPLAY=:$display_number
}

# No window manager runs under Xvfb: Wine draws the frames and gives the focus.
wine_unmanaged() {
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; }

# Waits until Wine's trace $1 holds the text $2. A box's text is traced when
# its dialog sets it, which on a slow machine can come after the box shows.
wait_trace() {
  for _ in $(seq 1 "$wait_tries"); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep "$wait_step"
  done
  return 1
}

# Waits until no window named $1 is shown any more: a box answered by a key
# can stay on the screen a moment, and would be taken for the next one.
wait_no_window() {
  for _ in $(seq 1 "$wait_tries"); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep "$wait_step"
  done
  return 1
}

# Runs every GoogleTest program "$@" under $wine; a program gets $test_timeout
# seconds (unset: no limit). A crash under Wine can end with code 0 after its
# debugger's report, so GoogleTest's own closing line must be there too.
wine_unit_tests() {
  local exe name log limit=()
  [ -n "${test_timeout:-}" ] && limit=(timeout "$test_timeout")
  for exe in "$@"; do
    name=$(basename "$exe")
    log=$out/$name.log
    if "${limit[@]}" "$wine" "$exe" --gtest_brief=1 >"$log" 2>&1 && grep -q '^\[  PASSED  \]' "$log" &&
       ! grep -q '^\[  FAILED  \]' "$log"; then
      pass "$name under $kind: $(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$log")"
    else
      fail "$name under $kind ($log):"
      tail -40 "$log"
    fi
  done
}

# First start with nothing remembered, editor $1: the folder browser,
# cancelled, then the error box, exit code 0, and nothing remembered. The
# browser's caption is the system's ("Browse for Folder"); "Locate Corvale
# Directory" is the text above its folder tree, which Wine's window trace
# shows being set.
scenario_first_start() {
  local editor=$1 pid browser box trace=$out/first-start-trace.txt
  "$wine" reg delete "$key_reg" /f >/dev/null 2>&1 || true
  WINEDEBUG=-all,+win "$wine" "$editor" >/dev/null 2>"$trace" &
  pid=$!
  if browser=$(wait_window "Browse for Folder"); then
    wait_trace "$trace" 'set_window_text L"Locate Corvale Directory"' &&
      pass "first start shows the folder browser 'Locate Corvale Directory'" ||
      fail "the folder browser does not show 'Locate Corvale Directory'"
    focus "$browser"
    key Escape
    if box=$(wait_window "Error"); then
      grep -q "set_window_text L\"Can't run without Corvale directory\"" "$trace" &&
        pass "cancelled: 'Can't run without Corvale directory'" ||
        fail "the 'Error' box does not say 'Can't run without Corvale directory'"
      focus "$box"
      key Return
    else
      fail "no 'Error' box after the browser was cancelled"
    fi
  else
    fail "no folder browser at first start"
  fi
  if wait_exit $pid; then pass "cancelled first start exits with code 0"
  else fail "cancelled first start: exit code $?"; fi
  if "$wine" reg query "$key_reg" /v CorvaleDir >/dev/null 2>&1; then
    fail "a directory was remembered although none was chosen"
  else
    pass "nothing remembered in the registry after a cancelled first start"
  fi
}

# Remembers game directory $1 in Wine's registry as the editor stores it: the
# directory as a Windows path (Wine's drive Z: is the root of this file
# system) in the ANSI code page (1252), its NUL and zero filler, 512 bytes of
# REG_BINARY.
remember_game_dir() {
  local windows_dir="Z:${1//\//\\}\\" hex
  hex=$(printf '%s' "$windows_dir" | iconv -f UTF-8 -t CP1252 | od -An -v -tx1 | tr -d ' \n')
  hex=$hex$(printf '%0*d' $((1024 - ${#hex})) 0)
  "$wine" reg add "$key_reg" /v CorvaleDir /t REG_BINARY /d "$hex" /f >/dev/null 2>&1
}

# The keyboard scenario of scripts/test-e2e-editor.sh with editor $1 on a
# scratch copy of the demo game, $out/demo: Enter and Escape keep the editor
# open, the second vehicle is edited, File > Save shows its box, File > Exit
# ends with code 0.
scenario_edit() {
  local editor=$1 game=$out/demo pid win box
  rm -rf "$game"
  cp -r examples/demo-game "$game"
  remember_game_dir "$game"
  "$wine" "$editor" >/dev/null 2>&1 &
  pid=$!
  if ! win=$(wait_window "$editor_title"); then
    fail "the editor window did not open"
    kill $pid 2>/dev/null || true
    return
  fi
  pass "the editor opens on the remembered directory"
  focus "$win"
  sleep 0.5

  key Return
  key Escape
  kill -0 $pid 2>/dev/null && xdotool search --onlyvisible --name "^$editor_title\$" >/dev/null &&
    pass "Enter and Escape leave the editor open" || fail "Enter or Escape closed the editor"

  # The keys of scripts/test-e2e-editor.sh: the second vehicle gets the mass
  # 2345.6 and its SIT_IN_BOAT flag toggled.
  edit_second_vehicle

  key alt+f
  key s
  if box=$(wait_window "Info"); then
    pass "Save shows the 'Info' box"
    focus "$box"
    key Return
  else
    fail "no 'Info' box after Save"
  fi
  focus "$win"
  key alt+f
  key x
  if wait_exit $pid; then pass "File > Exit ends with code 0"
  else fail "File > Exit: exit code $?"; fi
}

# What scenario_edit saved in $out/demo, with tarvek-cfg.exe $1: the backup
# holds the demo file as it was; the saved file is byte for byte what
# tarvek-cfg normalize makes of the expected edit, and what the Linux editor
# saved in the same scenario (TARVEK_LINUX_SAVED names that file and makes it
# required; else build/e2e/linux-saved.cfg when that run left it).
scenario_saved_file() {
  local cfg=$1 game=$out/demo demo=examples/demo-game/data/handling.cfg
  local saved=$out/demo/data/handling.cfg second old_flags new_flags
  cmp -s "$game/data/handling.cfg.original" "$demo" &&
    pass "the backup data\\handling.cfg.original holds the file as it was" ||
    fail "the backup is missing or differs from the demo file"

  # The expected model: the demo with the second vehicle in the list's order
  # (Windows' sorted list; no two demo identifiers differ only in case or
  # punctuation) given the mass 2345.6 and SIT_IN_BOAT (bit 23) toggled, in
  # the editor's own words by tarvek-cfg normalize.
  second=$(awk '$1 !~ /^[;%!$]/ && NF > 30 {print $1}' "$demo" | LC_ALL=C sort -f | sed -n 2p)
  old_flags=$(awk -v id="$second" '$1 == id && NF > 30 {print $31; exit}' "$demo")
  new_flags=$(printf '%X' $((0x$old_flags ^ 0x800000)))
  awk -v id="$second" -v flags="$new_flags" '
    $1 == id && NF > 30 && !done { $2 = "2345.6"; $31 = flags; done = 1 } { print }' \
    "$demo" >"$out/expected-model.cfg"
  if "$wine" "$cfg" normalize "$out/expected-model.cfg" "$out/expected.cfg" >/dev/null 2>&1; then
    cmp "$out/expected.cfg" "$saved" &&
      pass "the saved file is byte for byte tarvek-cfg normalize of the expected edit" ||
      fail "the saved file differs from the expected edit ($out/expected.cfg)"
  else
    fail "tarvek-cfg.exe normalize failed under $kind"
  fi
  local linux_saved=${TARVEK_LINUX_SAVED:-$PWD/build/e2e/linux-saved.cfg}
  if [ -f "$linux_saved" ]; then
    cmp "$linux_saved" "$saved" &&
      pass "the saved file is byte for byte what the Linux editor saved" ||
      fail "the Windows and Linux editors saved different files"
  elif [ -n "${TARVEK_LINUX_SAVED:-}" ]; then
    fail "no Linux result at $linux_saved"
  else
    echo "SKIP: no Linux result to compare ($linux_saved): run scripts/test-e2e-editor.sh first"
  fi
}

# A handling file that another program holds open without sharing, editor $1,
# helper $2 (hold_file.exe), in the game folder $out/$3 (default: locked):
# the editor starts on it and tells, in one 'Warning' box, that it could not
# read the file and could not make the backup; the helper lets go; Save asks
# first, and No (Enter, the default) leaves the file byte for byte as it was.
scenario_locked_file() {
  local editor=$1 holder=$2 game=$out/${3:-locked} pid holder_pid win box trace=$out/locked-trace.txt
  local windows_file
  rm -rf "$game"
  cp -r examples/demo-game "$game"
  cp "$game/data/handling.cfg" "$out/locked-before.cfg"
  remember_game_dir "$game"
  windows_file="Z:${game//\//\\}\\data\\handling.cfg"
  # Wine reads the arguments in the locale's encoding: UTF-8, as the name is.
  LANG=C.UTF-8 "$wine" "$holder" "$windows_file" "Z:${game//\//\\}\\release" >"$out/holder.txt" 2>&1 &
  holder_pid=$!
  for _ in $(seq 1 "$wait_tries"); do
    grep -q held "$out/holder.txt" 2>/dev/null && break
    sleep "$wait_step"
  done
  if ! grep -q held "$out/holder.txt"; then
    fail "hold_file.exe did not take the handling file: $(cat "$out/holder.txt")"
    touch "$game/release"
    return
  fi
  WINEDEBUG=-all,+win "$wine" "$editor" >/dev/null 2>"$trace" &
  pid=$!
  if win=$(wait_window "$editor_title") && box=$(wait_window "Warning"); then
    # Wine's trace shows the start of the text; the picture shows all of it.
    wait_trace "$trace" 'set_window_text L"Tarvek could not read the handling file' &&
      pass "a locked file: the 'Warning' box over the window says it could not be read" ||
      fail "a locked file: the 'Warning' box does not say the file could not be read ($trace)"
    focus "$box"
    import -window "$box" "$out/locked-warning.png" 2>/dev/null || true
    key Return
    wait_no_window "Warning" || fail "a locked file: the 'Warning' box stayed open after Return"
  else
    fail "a locked file: no 'Warning' box once the window was shown"
  fi
  [ ! -e "$game/data/handling.cfg.original" ] && pass "no backup could be made while the file was held" ||
    fail "a backup was made although the file was held"
  touch "$game/release"
  wait_exit $holder_pid || fail "hold_file.exe did not end: exit code $?"
  focus "$win"
  key alt+f
  key s
  if box=$(wait_window "Warning"); then
    wait_trace "$trace" 'set_window_text L"Tarvek could not read handling.cfg when it started' &&
      pass "Save asks before replacing the file it could not read" ||
      fail "Save asked something else ($trace)"
    focus "$box"
    key Return  # No, the default
  else
    fail "Save did not ask before replacing the file it could not read"
  fi
  sleep 1
  cmp -s "$out/locked-before.cfg" "$game/data/handling.cfg" &&
    pass "No leaves the handling file byte for byte as it was" ||
    fail "the handling file changed although Save was answered No"
  focus "$win"
  key alt+f
  key x
  if wait_exit $pid; then pass "File > Exit ends with code 0"
  else fail "File > Exit: exit code $?"; fi
}

# Another program changes the handling file of the game folder $out/$2
# (made anew from the demo game when missing) after editor $1 started on it:
# the start made the backup, and Save asks before it replaces the change;
# No (Enter, the default) leaves the changed file as it was.
scenario_changed_on_disk() {
  local editor=$1 game=$out/$2 pid win box trace=$out/changed-trace.txt
  [ -d "$game" ] || cp -r examples/demo-game "$game"
  rm -f "$game/data/handling.cfg.original"
  cp "$game/data/handling.cfg" "$out/changed-before.cfg"
  remember_game_dir "$game"
  WINEDEBUG=-all,+win "$wine" "$editor" >/dev/null 2>"$trace" &
  pid=$!
  if ! win=$(wait_window "$editor_title"); then
    fail "$2: the editor window did not open"
    kill $pid 2>/dev/null || true
    return
  fi
  cmp -s "$game/data/handling.cfg.original" "$out/changed-before.cfg" &&
    pass "$2: the start made the backup data\\handling.cfg.original" ||
    fail "$2: no backup, or one that differs from the handling file"
  printf '; changed by another program\r\n' >>"$game/data/handling.cfg"
  cp "$game/data/handling.cfg" "$out/changed-after.cfg"
  focus "$win"
  key alt+f
  key s
  if box=$(wait_window "Warning"); then
    wait_trace "$trace" 'set_window_text L"handling.cfg was changed by another program' &&
      pass "$2: Save asks before it replaces a change another program made" ||
      fail "$2: Save asked something else ($trace)"
    focus "$box"
    key Return  # No, the default
  else
    fail "$2: Save did not ask before replacing a change another program made"
  fi
  sleep 1
  cmp -s "$out/changed-after.cfg" "$game/data/handling.cfg" &&
    pass "$2: No leaves the changed file as it was" ||
    fail "$2: the changed file was replaced although Save was answered No"
  focus "$win"
  key alt+f
  key x
  if wait_exit $pid; then pass "$2: File > Exit ends with code 0"
  else fail "$2: File > Exit: exit code $?"; fi
}

# The game in a folder whose name holds letters that the ANSI code page
# (1252) and Latin-1 put at different bytes (š, Œ, €), editor $1, helper $2
# (hold_file.exe): the file held at start is asked about before Save
# replaces it, the backup is made, and a change another program made is
# asked about. Every check of the editor names the file it opens.
scenario_ansi_folder() {
  local name='Tomáš Œuvre €'
  scenario_locked_file "$1" "$2" "$name"
  scenario_changed_on_disk "$1" "$name"
}

# tarvek-cfg.exe $1 keeps the Windows conventions: /? asks for the help, and
# a folder given for a file is said to be a folder.
scenario_cfg_conventions() {
  local cfg=$1 text code=0
  text=$("$wine" "$cfg" '/?' 2>&1) || code=$?
  [ "$code" = 0 ] && [[ "$text" == *"usage: tarvek-cfg"* ]] &&
    pass "tarvek-cfg.exe /? prints the help" || fail "tarvek-cfg.exe /?: exit code $code, $text"
  code=0
  text=$("$wine" "$cfg" check "Z:${out//\//\\}" 2>&1) || code=$?
  [ "$code" = 2 ] && [[ "$text" == *"is a folder"* ]] &&
    pass "tarvek-cfg.exe check on a folder says it is a folder" ||
    fail "tarvek-cfg.exe check on a folder: exit code $code, $text"
}
