#!/usr/bin/env bash
# The Windows program: cross-builds it with MinGW-w64 and proves it under Wine.
#
#   build   win32 (build-win32: the 32-bit product) and win64-wine (build-win64:
#           the same sources for 64-bit Windows, which is what runs here: this
#           host runs wine64 only, it cannot execute 32-bit x86 code);
#   headers the 32-bit exes are PE32 (pei-i386), tarvek.exe a GUI program with
#           its dialog and menu resources, tarvek-cfg.exe a console program,
#           and neither needs a DLL beyond those of Windows itself;
#   stage 1 the unit tests built for Windows, run under wine64;
#   stage 2 tarvek.exe under wine64 and Xvfb, driven by keyboard: first start
#           with nothing remembered (browser cancelled), then the editing
#           scenario of scripts/test-e2e-editor.sh on a scratch copy of the
#           demo game remembered in Wine's registry;
#   stage 3 the saved file is byte for byte what tarvek-cfg normalize makes of
#           the expected edit, and what the Linux editor saved in the same
#           scenario (build/e2e/linux-saved.cfg, when that run left it), and
#           the backup was made.
#
# Usage: scripts/test-windows.sh [--screenshot FILE]
#   --screenshot FILE  also saves a picture of the editor under Wine to FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source "$root/scripts/e2e-lib.sh"

screenshot=
if [ "${1:-}" = "--screenshot" ] && [ -n "${2:-}" ]; then
  screenshot=$(realpath -m "$2")
elif [ $# -gt 0 ]; then
  echo "usage: scripts/test-windows.sh [--screenshot FILE]" >&2
  exit 2
fi

# A passed check also shows the seconds since its stage began.
pass() { echo "PASS: $1 [$((SECONDS - stage_start)) s]"; passes=$((passes + 1)); }
started=$SECONDS
stage_start=$SECONDS
stage() { echo "== $1"; stage_start=$SECONDS; }
stage_time() { echo "   ($1: $((SECONDS - stage_start)) s)"; }

# --- Packages --------------------------------------------------------------
"$root/scripts/install-deps.sh" mingw-w64 wine64 googletest xvfb xdotool imagemagick unzip

# --- Build -----------------------------------------------------------------
stage "build: win32 (product) and win64-wine"
for preset in win32 win64-wine; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j2
done
stage_time build

# --- Headers of the 32-bit product ----------------------------------------
stage "headers of build-win32/bin"
objdump=i686-w64-mingw32-objdump
win32=$root/build-win32/bin
# DLLs every Windows has; the runtime (libstdc++, libgcc, winpthread) must be
# linked in, not beside the exe.
system_dlls='^(kernel32|user32|gdi32|shell32|ole32|advapi32|comctl32|comdlg32|msvcrt)\.dll$'

# check_exe FILE SUBSYSTEM-NUMBER SUBSYSTEM-NAME
check_exe() {
  local exe=$win32/$1 headers dlls foreign
  if [ ! -f "$exe" ]; then
    fail "$1 was not built"
    return
  fi
  headers=$("$objdump" -p "$exe")
  "$objdump" -f "$exe" | grep -q "file format pei-i386" &&
    grep -q "^Magic.*(PE32)$" <<<"$headers" &&
    pass "$1 is a 32-bit PE32 executable (pei-i386)" || fail "$1 is not PE32 (pei-i386)"
  grep -Eq "^Subsystem[[:space:]]+0+$2[[:space:]]+\($3\)" <<<"$headers" &&
    pass "$1 runs in the $3 subsystem" || fail "$1 is not a $3 program"
  dlls=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
  foreign=$(grep -Ev "$system_dlls" <<<"$dlls" || true)
  [ -z "$foreign" ] && pass "$1 needs only system DLLs: $(echo $dlls)" ||
    fail "$1 needs DLLs that Windows lacks: $(echo $foreign)"
}
check_exe tarvek-cfg.exe 3 "Windows CUI"
if [ -f "$win32/tarvek.exe" ]; then
  check_exe tarvek.exe 2 "Windows GUI"
  # The resource directory lists each type's id, then its names' ids:
  # type 5 (dialog) with 0x65 (101), type 4 (menu) with 0x67 (103).
  resources=$("$objdump" -p "$win32/tarvek.exe" | sed -n '/Resource Directory section/,$p' |
              awk '/Entry: ID:/ {print $4}' | tr '\n' ' ')
  [[ "$resources" == *"0x000005, 0x000065,"* ]] &&
    pass "tarvek.exe carries the dialog template 101" ||
    fail "tarvek.exe has no dialog resource 101 (resource ids: $resources)"
  [[ "$resources" == *"0x000004, 0x000067,"* ]] &&
    pass "tarvek.exe carries the menu 103" ||
    fail "tarvek.exe has no menu resource 103 (resource ids: $resources)"
else
  echo "SKIP: build-win32/bin/tarvek.exe not built (TARVEK_EDITOR off?)"
fi

# The zip for Windows users.
(cd "$root/build-win32" && cpack >/dev/null)
zip_list=$(unzip -Z1 "$root/build-win32/tarvek-win32.zip" 2>/dev/null | sort | tr '\n' ' ' || true)
want_list="tarvek-win32/README.txt tarvek-win32/tarvek-cfg.exe "
[ -f "$win32/tarvek.exe" ] && want_list+="tarvek-win32/tarvek.exe "
[ "$zip_list" = "$want_list" ] &&
  pass "build-win32/tarvek-win32.zip holds $want_list" ||
  fail "tarvek-win32.zip holds '$zip_list', want '$want_list'"
stage_time headers

# --- Wine ------------------------------------------------------------------
wine=$root/scripts/wine64-run.sh
export WINEPREFIX=$root/build-win64/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
xvfb_pid=
cleanup() {
  local server=/usr/lib/wine/wineserver64
  [ -x "$server" ] || server=wineserver
  "$server" -k 2>/dev/null || true  # the server of our prefix only
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# The display comes first: a prefix made without one shows no window the
# first time a program asks for one (its first start would see no browser).
out=$root/build-win64/e2e
rm -rf "$out"
mkdir -p "$out"
# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do
  display_number=$(head -1 "$out/display")
  [ -n "$display_number" ] && break
  sleep 0.1
done
[ -n "$display_number" ] || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=:$display_number

stage "wine64 prefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
fi
# No window manager runs under Xvfb: Wine draws the frames and gives the focus.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
stage_time prefix

# --- Stage 1: unit tests under wine64 --------------------------------------
stage "stage 1: unit tests built for Windows, under wine64"
shopt -s nullglob
test_exes=("$root"/build-win64/bin/*_tests.exe)
if ((${#test_exes[@]} == 0)); then
  fail "no test programs in build-win64/bin"
fi
for exe in "${test_exes[@]}"; do
  name=$(basename "$exe")
  log=$root/build-win64/$name.log
  # A crash under Wine can end with code 0 after its debugger's report, so
  # GoogleTest's own closing line must be there too.
  if "$wine" "$exe" --gtest_brief=1 >"$log" 2>&1 && grep -q '^\[  PASSED  \]' "$log" &&
     ! grep -q '^\[  FAILED  \]' "$log"; then
    pass "$name under wine64: $(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$log")"
  else
    fail "$name under wine64:"
    tail -40 "$log"
  fi
done
stage_time "stage 1"

# --- Stages 2 and 3: the editor under wine64 and Xvfb ----------------------
editor=$root/build-win64/bin/tarvek.exe
cfg=$root/build-win64/bin/tarvek-cfg.exe
if [ ! -f "$editor" ]; then
  echo "SKIP: stages 2 and 3: build-win64/bin/tarvek.exe does not exist yet"
  echo "windows: $((SECONDS - started)) s"
  summary
  exit
fi

stage "stage 2: tarvek.exe under wine64 and Xvfb"

key_reg='HKCU\Software\Tarvek'

# Wine is slower than the Linux editor: windows and exits are waited for up
# to 30 s, and each key is given 0.2 s.
wait_tries=150
wait_step=0.2
key_pause=0.2

focus() { xdotool windowfocus --sync "$1" 2>/dev/null || true; sleep 0.2; }

# 2a. First start with nothing remembered. The browser's caption is the
# system's ("Browse for Folder"); "Locate Corvale Directory" is the text
# above its folder tree, which Wine's window trace shows being set.
"$wine" reg delete "$key_reg" /f >/dev/null 2>&1 || true
WINEDEBUG=-all,+win "$wine" "$editor" >/dev/null 2>"$out/first-start-trace.txt" &
pid=$!
if browser=$(wait_window "Browse for Folder"); then
  grep -q 'set_window_text L"Locate Corvale Directory"' "$out/first-start-trace.txt" &&
    pass "first start shows the folder browser 'Locate Corvale Directory'" ||
    fail "the folder browser does not show 'Locate Corvale Directory'"
  focus "$browser"
  key Escape
  if box=$(wait_window "Error"); then
    grep -q "set_window_text L\"Can't run without Corvale directory\"" \
         "$out/first-start-trace.txt" &&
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

# 2b. The editing scenario on a scratch copy of the demo game.
game=$out/demo
cp -r examples/demo-game "$game"
# The remembered value as the editor stores it: the directory as a Windows
# path (Wine's drive Z: is the root of this file system), its NUL and zero
# filler, 512 bytes of REG_BINARY.
windows_dir="Z:${game//\//\\}\\"
hex=$({ printf '%s' "$windows_dir"; head -c $((512 - ${#windows_dir})) /dev/zero; } |
      od -An -v -tx1 | tr -d ' \n')
"$wine" reg add "$key_reg" /v CorvaleDir /t REG_BINARY /d "$hex" /f >/dev/null 2>&1

"$wine" "$editor" >/dev/null 2>&1 &
pid=$!
if win=$(wait_window "Tarvek 1.2"); then
  pass "the editor opens on the remembered directory"
  focus "$win"
  sleep 0.5

  key Return
  key Escape
  kill -0 $pid 2>/dev/null && xdotool search --onlyvisible --name '^Tarvek 1.2$' >/dev/null &&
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
else
  fail "the editor window did not open"
  kill $pid 2>/dev/null || true
fi
stage_time "stage 2"

# --- Stage 3: the saved file -----------------------------------------------
stage "stage 3: the saved file and the backup"
saved=$game/data/handling.cfg
demo=examples/demo-game/data/handling.cfg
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
  fail "tarvek-cfg.exe normalize failed under wine64"
fi
# TARVEK_LINUX_SAVED names the Linux result and makes it required.
linux_saved=${TARVEK_LINUX_SAVED:-$root/build/e2e/linux-saved.cfg}
if [ -f "$linux_saved" ]; then
  cmp "$linux_saved" "$saved" &&
    pass "the saved file is byte for byte what the Linux editor saved" ||
    fail "the Windows and Linux editors saved different files"
elif [ -n "${TARVEK_LINUX_SAVED:-}" ]; then
  fail "no Linux result at $linux_saved"
else
  echo "SKIP: no Linux result to compare ($linux_saved): run scripts/test-e2e-editor.sh first"
fi
stage_time "stage 3"

# --- The picture for the docs: a boat, with its labels and panel ----------
if [ -n "$screenshot" ]; then
  "$wine" "$editor" >/dev/null 2>&1 &
  pid=$!
  if win=$(wait_window "Tarvek 1.2"); then
    focus "$win"
    key s   # the first vehicle whose name starts with S: the boat SILTSKIFF
    sleep 0.5
    mkdir -p "$(dirname "$screenshot")"
    import -window "$win" "$screenshot" && echo "screenshot: $screenshot"
    key alt+f
    key x
  fi
  wait_exit $pid || true
fi

echo "windows: $((SECONDS - started)) s"
summary
