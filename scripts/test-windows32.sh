#!/usr/bin/env bash
# The 32-bit Windows programs themselves (build-win32, the product), started
# and driven under 32-bit Wine in an i386 Debian root: natively where the
# machine runs 32-bit x86 code itself, else every i386 program run by
# qemu-i386 through binfmt_misc. The stage prints which path it took.
#
#   setup   the path: a tiny static i386 program tried first, with no entry
#           of ours in binfmt_misc (an entry a killed run left behind is
#           removed); when it does not run, qemu-i386 (qemu-user of the
#           release's backports suite, fetched with apt-get download through
#           an apt configuration of our own and unpacked with dpkg-deb) is
#           registered as the binfmt entry tarvek-test-windows32: in a
#           binfmt_misc of the stage's own, where the rest of the stage runs
#           in a user, mount and pid namespace of its own (Linux 6.7 or
#           later; TARVEK_BINFMT=machine-wide chooses the other way), else in
#           the machine's binfmt_misc for the run; and the i386 root
#           (wine and wine32 with what they need, i386 packages fetched the
#           same way and unpacked: nothing configured under emulation). Both are kept in $TARVEK_CACHE (default
#           /var/cache/tarvek) and made only when missing or unusable; the
#           machine's apt sources and installed packages stay as they are;
#   stage 1 the unit tests built for 32-bit Windows (build-win32-tests), each
#           given $TARVEK_WIN32_TEST_SECONDS (default 300) seconds;
#   stage 2 tarvek-cfg.exe check and normalize on every fixture, against the
#           Linux tarvek-cfg: the same exit codes, the same normalized bytes,
#           and the same check report but for CR LF line ends;
#   build   also: both exes carry the version resource, our icon and their
#           manifest (scripts/pe-resources-lib.sh);
#   stage 3 tarvek.exe (with its manifest) on Xvfb: the first start with
#           nothing remembered, and the keyboard scenario of the 64-bit
#           stage, its saved file and backup, the handling file another
#           program holds open, the game in a folder named in the ANSI code
#           page ('Tomáš Œuvre €'), and tarvek-cfg.exe's /? and folder message
#           (scripts/wine-scenario-lib.sh).
# Builds as the user who runs it; only what needs root (chroot, mounts,
# binfmt_misc) runs as root, through sudo when the user is not root, and the
# files that part writes in the tree (build-win32/e2e) are handed back to the
# user; the stage fails when a file in the tree is not the user's. The Wine
# prefix lives in the i386 root, not in the tree. Every mount and the binfmt
# entry this run made are undone when it ends, also on failure, Ctrl-C or
# SIGTERM (on the private path even on SIGKILL: the kernel ends the
# namespaces with the stage); a binfmt_misc it found mounted, or that holds
# other entries, stays mounted. The stage fails when a mount under the root
# or an entry of ours in the machine's binfmt_misc is left after it.
#
# Usage: scripts/test-windows32.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The part run in the private path's namespaces goes on counting the stage's seconds.
SECONDS=${TARVEK_WIN32_ELAPSED:-0}
source "$root/scripts/e2e-lib.sh"
source "$root/scripts/wine-scenario-lib.sh"
source "$root/scripts/i386-root-lib.sh"
source "$root/scripts/pe-resources-lib.sh"
started=0

if [ $# -gt 0 ]; then
  echo "usage: scripts/test-windows32.sh" >&2
  exit 2
fi
case ${TARVEK_BINFMT:-private} in
  private | machine-wide) ;;
  *) echo "windows32: TARVEK_BINFMT is private (the default) or machine-wide, not '$TARVEK_BINFMT'" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "windows32: needs root (chroot, mounts and binfmt_misc), and sudo is missing" >&2
  exit 2
fi

cache=${TARVEK_CACHE:-/var/cache/tarvek}
i386_root=$cache/i386-root
export TARVEK_I386_ROOT=$i386_root
wine=$root/scripts/wine32-run.sh
kind="32-bit Wine"
out=$root/build-win32/e2e
xvfb_pid=

in_ns=${TARVEK_WIN32_IN_NS:-}
root_part=   # set once this run holds the stage's lock

cleanup() {
  local code=$?
  trap - EXIT INT TERM
  if [ ${#i386_mounts[@]} -gt 0 ]; then
    "$wine" --kill-server 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  i386_cleanup
  # What follows is for the machine as a whole: the namespace's part has
  # nothing of the machine's to check, and cannot give files to the user.
  if [ -z "$in_ns" ] && [ -n "$root_part" ]; then
    i386_left_behind "$i386_root" || code=1
    # Started through sudo by this script: the user gets back what root
    # wrote, and every file in the tree is the user's.
    if [ -n "${TARVEK_WIN32_BUILT:-}" ] && [ -n "${SUDO_UID:-}" ]; then
      if [ -d "$out" ]; then
        chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$out" || i386_say "cannot hand $out back to user $SUDO_UID"
      fi
      local foreign
      foreign=$(find "$root" -path "$root/.git" -prune -o ! -uid "$SUDO_UID" -print 2>/dev/null | head -5) || true
      if [ -n "$foreign" ]; then
        i386_say "files in $root not owned by user $SUDO_UID (your next build may fail on them): $(echo "$foreign" | tr '\n' ' ')"
        code=1
      fi
    fi
  fi
  exit "$code"
}
trap cleanup EXIT
trap 'echo "windows32: interrupted"; exit 130' INT TERM

# --- Packages and builds, as the user who ran the stage ---------------------
build_all() {
  "$root/scripts/install-deps.sh" mingw-w64 xvfb xdotool icoutils
  stage "build: win32 (product) and its unit tests for 32-bit Windows"
  cmake --preset win32 >/dev/null
  if ! cmake --build --preset win32 -j2; then
    fail "the 32-bit programs do not build (above): nothing to run"
    summary
    exit 1
  fi
  # The unit tests: the product's configuration with its tests, in a folder of
  # their own so the product stays as it ships. When they don't build, the
  # programs are still run.
  cmake --preset win32 -B "$root/build-win32-tests" -DTARVEK_TESTS=ON >/dev/null
  tests_built=1
  cmake --build "$root/build-win32-tests" -j2 || { fail "the unit tests for 32-bit Windows do not build"; tests_built=; }
  # The Linux tarvek-cfg that tarvek-cfg.exe is compared with, up to date.
  [ -f "$root/build/build.ninja" ] || cmake --preset default >/dev/null
  cmake --build --preset default --target tarvek-cfg
  stage_time build
}

if [ -n "${TARVEK_WIN32_BUILT:-}" ]; then
  # Built by this script before it went through sudo.
  tests_built=${TARVEK_WIN32_TESTS_BUILT:-}
  [ -n "$tests_built" ] || fail "the unit tests for 32-bit Windows do not build (above)"
else
  build_all
  # chroot, mounts and binfmt_misc need root: the rest runs through sudo.
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=TARVEK_CACHE,TARVEK_LINUX_SAVED,TARVEK_WIN32_TEST_SECONDS,TARVEK_BINFMT \
      env TARVEK_WIN32_BUILT=1 TARVEK_WIN32_TESTS_BUILT="$tests_built" TARVEK_WIN32_ELAPSED="$SECONDS" \
      "$root/scripts/test-windows32.sh"
  fi
fi
linux_cfg=$root/build/bin/tarvek-cfg

# --- qemu-i386, binfmt_misc and the i386 root ------------------------------
if [ -z "$in_ns" ]; then
  stage "setup: native or qemu-i386, and the i386 root in $cache"
  mkdir -p "$cache" || { i386_say "cannot make the cache folder $cache"; exit 1; }
  # One run at a time on this machine: runs share the root and its mounts
  # when they share the cache, and the machine-wide binfmt entry.
  exec 9>/run/lock/tarvek-windows32.lock
  if ! flock -n 9; then
    i386_say "waiting for another run of this stage to end"
    flock 9
  fi
  root_part=1
  if [ -e "$binfmt_dir/register" ]; then
    binfmt_remove_stale || exit 1
  fi
  native=0
  i386_runs_natively || native=$?
  [ "$native" -eq 2 ] && exit 1
  why_not=
  if [ "$native" -eq 0 ]; then
    i386_say "path: native: this machine runs 32-bit x86 programs itself (no qemu, nothing registered in binfmt_misc)"
  elif [ "${TARVEK_BINFMT:-private}" != machine-wide ] && why_not=$(private_binfmt_works "$root" "$cache"); then
    i386_say "path: private binfmt: this machine does not run 32-bit x86 programs itself; qemu-i386 is registered as $i386_binfmt_name in a binfmt_misc of the stage's own user namespace, which no other program sees"
    qemu=$(qemu_ready) || exit 1
    root_complete "$i386_root" || root_make "$i386_root" || exit 1
    stage_time "setup: qemu-i386 and the i386 root"
    # The display is this process's: it ends with it, the namespace too.
    rm -rf "$out"
    mkdir -p "$out"
    start_display || exit 1
    code=0
    in_private_ns env TARVEK_WIN32_IN_NS="$qemu" TARVEK_WIN32_BUILT=1 TARVEK_WIN32_TESTS_BUILT="$tests_built" \
      TARVEK_WIN32_ELAPSED="$SECONDS" "$root/scripts/test-windows32.sh" || code=$?
    exit "$code"
  else
    if [ "${TARVEK_BINFMT:-private}" != machine-wide ]; then
      i386_say "no binfmt_misc of the stage's own: $why_not"
    fi
    i386_say "path: machine-wide binfmt: this machine does not run 32-bit x86 programs itself; qemu-i386 is registered as $i386_binfmt_name in the machine's binfmt_misc for this run (every 32-bit x86 program of the machine goes through it meanwhile)"
    binfmt_ready || exit 1
    qemu=$(qemu_ready) || exit 1
    binfmt_register "$qemu" || exit 1
  fi
  root_ready "$i386_root" || exit 1
else
  # In the private path's namespaces: this binfmt_misc is the namespace's own.
  stage "setup: the stage's own binfmt_misc and the mounts, in its namespaces"
  binfmt_ready || exit 1
  binfmt_register "$in_ns" || exit 1
  if ! root_usable "$i386_root"; then
    i386_say "the i386 root $i386_root does not run an i386 program under qemu-i386; remove it to have it made again"
    exit 1
  fi
fi
root_bind /proc "$i386_root/proc"
root_bind /dev "$i386_root/dev"
root_bind /dev/shm "$i386_root/dev/shm"
root_bind /tmp/.X11-unix "$i386_root/tmp/.X11-unix"
root_bind "$root" "$i386_root$root"
stage_time setup

# The 32-bit programs as Explorer shows them: version, icon, manifest.
version=$(sed -n 's/^project(Tarvek VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
resources_check=$(mktemp -d)
check_program_resources "$root/build-win32/bin/tarvek-cfg.exe" "$version" "Tarvek handling file tool" "$resources_check"
[ -f "$root/build-win32/bin/tarvek.exe" ] &&
  check_program_resources "$root/build-win32/bin/tarvek.exe" "$version" "Tarvek handling editor" "$resources_check"
rm -rf "$resources_check"

if [ -z "$in_ns" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  start_display || exit 1
fi

stage "32-bit Wine prefix"
# Inside the i386 root (this is its path there), kept with the root.
export WINEPREFIX=/var/lib/tarvek/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# One server for the whole stage: under emulation each start of one costs seconds.
mkdir -p "$i386_root$WINEPREFIX"
"$wine" --start-server
if [ ! -f "$i386_root$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
fi
wine_unmanaged
stage_time prefix

# --- Stage 1: unit tests ---------------------------------------------------
stage "stage 1: unit tests built for 32-bit Windows, under 32-bit Wine"
shopt -s nullglob
test_exes=("$root"/build-win32-tests/bin/*_tests.exe)
if [ -z "$tests_built" ]; then
  echo "SKIP: stage 1: the unit tests did not build (above)"
elif ((${#test_exes[@]} == 0)); then
  fail "no test programs in build-win32-tests/bin"
else
  test_timeout=${TARVEK_WIN32_TEST_SECONDS:-300}
  wine_unit_tests "${test_exes[@]}"
  test_timeout=
fi
stage_time "stage 1"

# --- Stage 2: tarvek-cfg.exe against the Linux tarvek-cfg -------------------
stage "stage 2: tarvek-cfg.exe check and normalize on every fixture"
cfg=$root/build-win32/bin/tarvek-cfg.exe
fixtures=("$root"/tests/fixtures/*.cfg "$root"/tests/fixtures/cfg/*.cfg
          "$root"/examples/demo-game/data/handling.cfg)
for fixture in "${fixtures[@]}"; do
  name=${fixture#"$root"/}
  base=$out/cfg-$(basename "$fixture" .cfg)
  linux_code=0 win_code=0
  "$linux_cfg" check "$fixture" >"$base.linux-check" 2>&1 || linux_code=$?
  "$wine" "$cfg" check "$fixture" >"$base.win-check" 2>&1 || win_code=$?
  if [ "$linux_code" = "$win_code" ] && cmp -s "$base.linux-check" <(tr -d '\r' <"$base.win-check"); then
    pass "check $name: exit code $win_code and the report as on Linux"
  else
    fail "check $name: exit code $win_code (Linux $linux_code), report $base.win-check (Linux $base.linux-check)"
  fi
  linux_code=0 win_code=0
  "$linux_cfg" normalize "$fixture" "$base.linux-out" >/dev/null 2>&1 || linux_code=$?
  "$wine" "$cfg" normalize "$fixture" "$base.win-out" >/dev/null 2>&1 || win_code=$?
  if [ "$linux_code" != "$win_code" ]; then
    fail "normalize $name: exit code $win_code, Linux $linux_code"
  elif [ -f "$base.linux-out" ] || [ -f "$base.win-out" ]; then
    cmp -s "$base.linux-out" "$base.win-out" &&
      pass "normalize $name: exit code $win_code and the same bytes as on Linux" ||
      fail "normalize $name: $base.win-out differs from the Linux $base.linux-out"
  else
    pass "normalize $name: exit code $win_code and no output, as on Linux"
  fi
done
stage_time "stage 2"

# --- Stage 3: the editor ---------------------------------------------------
stage "stage 3: tarvek.exe under 32-bit Wine and Xvfb"
editor=$root/build-win32/bin/tarvek.exe
if [ -f "$editor" ]; then
  # Emulated Wine starts a window in 2 to 6 s: windows and exits get 60 s.
  wine_waits 60
  scenario_first_start "$editor"
  scenario_edit "$editor"
  scenario_saved_file "$cfg"
  if [ -f "$root/build-win32-tests/bin/hold_file.exe" ]; then
    scenario_locked_file "$editor" "$root/build-win32-tests/bin/hold_file.exe"
    scenario_ansi_folder "$editor" "$root/build-win32-tests/bin/hold_file.exe"
  else
    fail "no build-win32-tests/bin/hold_file.exe for the locked-file scenario"
  fi
  scenario_cfg_conventions "$cfg"
else
  echo "SKIP: stage 3: build-win32/bin/tarvek.exe not built (TARVEK_EDITOR off?)"
fi
stage_time "stage 3"

echo "windows32: $((SECONDS - started)) s"
summary
