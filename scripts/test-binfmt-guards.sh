#!/usr/bin/env bash
# shellcheck disable=SC2016  # the runs' commands are evaluated in the runs, on purpose
# The 32-bit stage's guard rails around binfmt_misc (scripts/i386-root-lib.sh),
# run as a normal user in a user and mount namespace of their own, where the
# kernel (6.7 or later) gives a binfmt_misc instance of its own: nothing here
# touches the machine's binfmt_misc. Run as root, it runs as user nobody.
#   - a binfmt_misc the run found mounted stays mounted, with the entries of
#     other programs, and the run's own entry is gone;
#   - one the run mounted itself is unmounted, unless another program
#     registered an entry in it meanwhile;
#   - the entry of a run killed with SIGKILL (and one of the name earlier
#     versions used) is removed by the next run, which then leaves nothing;
#   - an emulator registered for i386 programs is not taken for a machine
#     that runs them natively;
#   - no mount is left, and every file the runs made belongs to the user.
# Usage: scripts/test-binfmt-guards.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp "$here/test-binfmt-guards.sh" "$here/i386-root-lib.sh" "$scratch/"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody: "$scratch"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env)
  fi
  if ! "${as_user[@]}" unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "FAIL: cannot make a user and mount namespace here (kernel.unprivileged_userns_clone?)"
    exit 1
  fi
  code=0
  "${as_user[@]}" unshare --user --map-root-user --mount \
    bash "$scratch/test-binfmt-guards.sh" --inside "$scratch" || code=$?
  # As root: the user's files are all the user's.
  if [ "$code" -eq 0 ] && [ -n "$(find "$scratch" ! -user "$(stat -c %u "$scratch")" -print -quit)" ]; then
    echo "FAIL: files not owned by the user who ran the test: $(find "$scratch" ! -user "$(stat -c %u "$scratch")")"
    code=1
  fi
  exit "$code"
fi

scratch=$2
cache=$scratch/cache
mkdir -p "$cache"
# shellcheck source=scripts/i386-root-lib.sh
source "$scratch/i386-root-lib.sh"
failures=0
check() { # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "PASS: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
mounted() { mountpoint -q "$1"; }
has_entry() { [ -e "$1/$2" ]; }
no_entry() { [ ! -e "$1/$2" ]; }
fresh_dir() { mktemp -d "$scratch/binfmt.XXXXXX"; }
# Another program's entry: files ending in .tarvekguard, run by /bin/true.
other_entry() { printf ':other-tool:E::tarvekguard::/bin/true:' >"$1/register"; }
# One run of the stage's binfmt part, in a subshell of its own: stale entries
# removed, binfmt_misc made ready, our entry registered ("qemu" is a stand-in),
# then command $2 (the run's work), then the clean-up its EXIT trap does.
stage_run() {
  (
    binfmt_dir=$1
    trap i386_cleanup EXIT
    if [ -e "$binfmt_dir/register" ]; then binfmt_remove_stale; fi
    binfmt_ready && binfmt_register /bin/true && eval "$2"
  )
}

if ! d=$(fresh_dir) || ! mount -t binfmt_misc binfmt_misc "$d" 2>/dev/null; then
  echo "SKIP: this kernel gives no binfmt_misc to a user namespace (Linux 6.7 or later does)"
  exit 0
fi

# Found mounted, with another program's entry.
other_entry "$d"
stage_run "$d" 'has_entry "$binfmt_dir" "$i386_binfmt_name"'
check "found mounted: still mounted after the run" mounted "$d"
check "found mounted: the other program's entry is kept" has_entry "$d" other-tool
check "found mounted: the run's entry is gone" no_entry "$d" "$i386_binfmt_name"
umount "$d" 2>/dev/null || true

# Mounted by the run, nothing else in it.
d=$(fresh_dir)
stage_run "$d" 'has_entry "$binfmt_dir" "$i386_binfmt_name"'
check "mounted by the run: unmounted at its end" eval '! mounted "$d"'

# Mounted by the run, another program registers meanwhile.
d=$(fresh_dir)
stage_run "$d" 'other_entry "$binfmt_dir"'
check "another program's entry made meanwhile: binfmt_misc stays mounted" mounted "$d"
check "another program's entry made meanwhile: it is kept" has_entry "$d" other-tool
check "another program's entry made meanwhile: the run's entry is gone" no_entry "$d" "$i386_binfmt_name"
umount "$d" 2>/dev/null || true

# A run killed with SIGKILL, then a clean run.
d=$(fresh_dir)
mount -t binfmt_misc binfmt_misc "$d"
stage_run "$d" 'kill -KILL $BASHPID' || true
check "killed run: its entry stays behind (the case the next run handles)" has_entry "$d" "$i386_binfmt_name"
printf ':tarvek-i386:M::%s:%s:/bin/true:' "$i386_magic" "$i386_mask" >"$d/register"
stage_run "$d" true
check "after a killed run: the next run leaves no entry of ours" \
  eval 'no_entry "$d" "$i386_binfmt_name" && no_entry "$d" tarvek-i386'
umount "$d" 2>/dev/null || true

# An emulator registered for i386 programs makes the probe run (exit 42), but
# the machine does not run them natively.
d=$(fresh_dir)
mount -t binfmt_misc binfmt_misc "$d"
printf '#!/bin/sh\nexit 42\n' >"$scratch/fake-emulator"
chmod +x "$scratch/fake-emulator"
printf ':fake-i386:M::%s:%s:%s:' "$i386_magic" "$i386_mask" "$scratch/fake-emulator" >"$d/register"
check "an i386 emulator's entry is not taken for native 32-bit" \
  eval '! (binfmt_dir=$d; i386_runs_natively)'
echo -1 >"$d/fake-i386"
umount "$d" 2>/dev/null || true

check "no mount left under the scratch folder" eval '[ -z "$(mounts_under "$scratch")" ]'
echo "binfmt guard rails: $failures checks failed"
[ "$failures" -eq 0 ]
