#!/usr/bin/env bash
# The Windows program: cross-builds it with MinGW-w64 and proves it under Wine.
#
#   build   win32 (build-win32: the 32-bit product) and win64-wine (build-win64:
#           the same sources for 64-bit Windows, which run here natively under
#           wine64, with neither root nor emulation; the 32-bit programs
#           themselves are started by scripts/test-windows32.sh);
#   headers the 32-bit exes are PE32 (pei-i386), tarvek.exe a GUI program with
#           its dialog and menu resources, tarvek-cfg.exe a console program,
#           and neither needs a DLL beyond those of Windows itself; both
#           exes of both builds carry the version resource, our icon and
#           their manifest (scripts/pe-resources-lib.sh);
#   stage 1 the unit tests built for Windows, run under wine64;
#   stage 2 tarvek.exe (with its manifest: common controls 6, DPI awareness)
#           under wine64 and Xvfb, driven by keyboard: first start
#           with nothing remembered (browser cancelled), then the editing
#           scenario of scripts/test-e2e-editor.sh on a scratch copy of the
#           demo game remembered in Wine's registry;
#   stage 3 the saved file is byte for byte what tarvek-cfg normalize makes of
#           the expected edit, and what the Linux editor saved in the same
#           scenario (build/e2e/linux-saved.cfg, when that run left it), and
#           the backup was made;
#   stage 4 a handling file another program holds open without sharing
#           (hold_file.exe): the editor says so at start, and Save, answered
#           No, leaves the file as it was; the same, and a change another
#           program made, asked about in a game folder named in the ANSI code
#           page ('Tomáš Œuvre €'); tarvek-cfg.exe takes /? and says
#           "is a folder" for a folder;
#   stage 5 the keyboard compared: seeded random key sequences sent to
#           tarvek.exe under wine64 and to the Linux editor (build/bin/tarvek,
#           on a second Xvfb) save the same files and show the same windows
#           (scripts/keys-differential-lib.sh; TARVEK_KEYS_SEED and
#           TARVEK_KEYS_COUNT choose the sequences); and the system's
#           message box under wine64 (message_box_probe.exe) and the layer's
#           (platform_services_probe) measured for one line, eight lines and
#           a long path.
#
# Usage: scripts/test-windows.sh [--screenshot FILE]
#   --screenshot FILE  also saves a picture of the editor under Wine to FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source "$root/scripts/e2e-lib.sh"
source "$root/scripts/wine-scenario-lib.sh"
source "$root/scripts/pe-resources-lib.sh"
source "$root/scripts/keys-differential-lib.sh"

screenshot=
if [ "${1:-}" = "--screenshot" ] && [ -n "${2:-}" ]; then
  screenshot=$(realpath -m "$2")
elif [ $# -gt 0 ]; then
  echo "usage: scripts/test-windows.sh [--screenshot FILE]" >&2
  exit 2
fi

# --- Packages --------------------------------------------------------------
"$root/scripts/install-deps.sh" mingw-w64 wine64 googletest xvfb xdotool imagemagick unzip icoutils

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

# What Explorer shows of each program: version, icon, manifest.
version=$(sed -n 's/^project(Tarvek VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for dir in build-win32 build-win64; do
  mkdir -p "$root/$dir/resources-check"
  check_program_resources "$root/$dir/bin/tarvek-cfg.exe" "$version" "Tarvek handling file tool" "$root/$dir/resources-check"
  [ -f "$root/$dir/bin/tarvek.exe" ] &&
    check_program_resources "$root/$dir/bin/tarvek.exe" "$version" "Tarvek handling editor" "$root/$dir/resources-check"
done
stage_time headers

# --- Wine ------------------------------------------------------------------
wine=$root/scripts/wine64-run.sh
kind=wine64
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

out=$root/build-win64/e2e
rm -rf "$out"
mkdir -p "$out"
start_display || exit 1

stage "wine64 prefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
fi
wine_unmanaged
stage_time prefix

# --- Stage 1: unit tests under wine64 --------------------------------------
stage "stage 1: unit tests built for Windows, under wine64"
shopt -s nullglob
test_exes=("$root"/build-win64/bin/*_tests.exe)
if ((${#test_exes[@]} == 0)); then
  fail "no test programs in build-win64/bin"
fi
wine_unit_tests "${test_exes[@]}"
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
scenario_first_start "$editor"
scenario_edit "$editor"
stage_time "stage 2"

stage "stage 3: the saved file and the backup"
scenario_saved_file "$cfg"
stage_time "stage 3"

stage "stage 4: a handling file another program holds open"
scenario_locked_file "$editor" "$root/build-win64/bin/hold_file.exe"
scenario_ansi_folder "$editor" "$root/build-win64/bin/hold_file.exe"
scenario_cfg_conventions "$cfg"
stage_time "stage 4"

stage "stage 5: the same keys to the Linux editor and to tarvek.exe under wine64"
scenario_keys_differential "$root/build/bin/tarvek" "$editor"
scenario_message_box_layout "$root/build-win64/bin/message_box_probe.exe" "$root/build/bin/platform_services_probe"
stage_time "stage 5"

# --- The picture for the docs: a boat, with its labels and panel ----------
if [ -n "$screenshot" ]; then
  "$wine" "$editor" >/dev/null 2>&1 &
  pid=$!
  if win=$(wait_window "$editor_title"); then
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
