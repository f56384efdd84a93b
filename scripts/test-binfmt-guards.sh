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
#   - a run stopped by SIGINT or SIGTERM cleans up as one that ends;
#   - on a full disk, the probe, qemu and the root say that the cache folder
#     has no room;
#   - the private path (in_private_ns): the entry is only in the binfmt_misc
#     of the run's own namespaces, and after a normal end, SIGINT, SIGTERM
#     or SIGKILL to the stage no process, mount or entry of the run is left;
#     a clean run follows a killed one;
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
    trap 'exit 130' INT TERM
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

# Interrupted with SIGINT or SIGTERM (the stage's traps): its clean-up runs.
for sig in INT TERM; do
  d=$(fresh_dir)
  stage_run "$d" "kill -$sig \$BASHPID; sleep 5" || true
  check "SIG$sig: the run's entry is gone and the binfmt_misc it mounted is unmounted" \
    eval 'no_entry "$d" "$i386_binfmt_name" && ! mounted "$d"'
done

# A cache folder on a full disk: each step that writes there says so.
full=$scratch/full
mkdir -p "$full"
mount -t tmpfs -o size=64k tmpfs "$full"
mkdir -p "$full/cache"
cat /dev/zero >"$full/fill" 2>/dev/null || true
full_disk() { # full_disk STEP TEXT: STEP fails and says TEXT
  local said code=0
  said=$( (cache=$full/cache i386_root=$full/cache/i386-root; "$1" "$i386_root") 2>&1 >/dev/null) || code=$?
  if [ "$code" -ne 0 ] && [[ $said == *"$2"* ]]; then return 0; fi
  echo "  $1 on a full disk: exit code $code, said: $said"
  return 1
}
check "full disk: the native probe says it cannot write in the cache folder" \
  full_disk i386_runs_natively "cannot write in the cache folder $full/cache"
check "full disk: fetching qemu-i386 says there is no room" full_disk qemu_ready "no room on disk: $full/cache needs about 200 MB"
check "full disk: making the i386 root says there is no room" full_disk root_ready "no room on disk: $full/cache needs about 1500 MB"
umount "$full"

# The private path: the stage's part in namespaces of its own
# (in_private_ns), with a binfmt_misc of its own. The run registers its entry
# and bind-mounts a folder, then waits in a program of ours (ns-sleeper);
# meanwhile the binfmt_misc outside it must not hold the entry. Then the
# stage is stopped by SIGKILL, SIGTERM or SIGINT, or left to end.
cp "$(command -v sleep)" "$scratch/ns-sleeper"
cat >"$scratch/ns-run.sh" <<'EOF'
source "$1/i386-root-lib.sh"
trap 'i386_cleanup; touch "$1/ns-cleaned"' EXIT
trap 'exit 130' TERM
binfmt_ready && binfmt_register /bin/true && root_bind "$1/ns-src" "$1/ns-root/mnt" || exit 1
[ -e "$binfmt_dir/$i386_binfmt_name" ] && touch "$1/ns-registered"
touch "$1/ns-ready"
"$1/ns-sleeper" "$2" &
wait
EOF
cat >"$scratch/ns-stage.sh" <<'EOF'
source "$1/i386-root-lib.sh"
trap i386_cleanup EXIT
trap 'exit 130' INT TERM
in_private_ns bash "$1/ns-run.sh" "$1" "$2"
EOF
mkdir -p "$scratch/ns-src"
ns_ended() { # stage $1 and everything it started are gone
  for _ in $(seq 1 50); do
    ! kill -0 "$1" 2>/dev/null && ! pgrep -f "$scratch/ns-sleeper" >/dev/null && return 0
    sleep 0.2
  done
  return 1
}
# ns_stage SIGNAL|- : runs the stage; with a signal, stops it once it waits.
ns_stage() {
  rm -f "$scratch"/ns-ready "$scratch"/ns-registered "$scratch"/ns-cleaned
  local pid seconds=0.2 outside=ok
  [ "$1" != - ] && seconds=60
  env --default-signal=INT bash "$scratch/ns-stage.sh" "$scratch" "$seconds" &
  pid=$!
  for _ in $(seq 1 300); do [ -e "$scratch/ns-ready" ] && break; sleep 0.1; done
  [ -e "$d/$i386_binfmt_name" ] && outside="the entry was in the binfmt_misc outside"
  [ "$1" != - ] && kill "-$1" "$pid"
  wait "$pid" 2>/dev/null || true
  ns_ended "$pid" || outside="processes of the run still run"
  [ -n "$(mounts_under "$scratch/ns-root")" ] && outside="mounts left under $scratch/ns-root"
  [ -e "$d/$i386_binfmt_name" ] && outside="an entry of ours left in the binfmt_misc outside"
  [ -e "$scratch/ns-registered" ] || outside="the run's own binfmt_misc held no entry of ours"
  [ "$outside" = ok ] && return 0
  echo "  $outside"
  return 1
}
if why=$(private_binfmt_works); then
  d=$(fresh_dir)
  mount -t binfmt_misc binfmt_misc "$d"
  check "private binfmt_misc: a run's entry is its own and goes with it" ns_stage -
  for sig in KILL TERM INT; do
    check "private binfmt_misc: SIG$sig to the stage ends its namespace and leaves nothing" ns_stage "$sig"
    [ "$sig" = KILL ] || check "private binfmt_misc: after SIG$sig the run cleaned up" test -e "$scratch/ns-cleaned"
  done
  ns_stage KILL >/dev/null || true
  check "private binfmt_misc: a clean run after a SIGKILLed one" ns_stage -
  umount "$d"
  # The namespaces' root reaches another user's files as anyone does: a
  # folder closed to others (/root here) keeps the stage to the machine-wide path.
  if [ ! -x /root ]; then
    check "private binfmt_misc: a folder the namespace cannot reach is named" \
      eval '! why=$(private_binfmt_works "$scratch" /root/tree) && [[ $why == *"cannot reach /root/tree"* ]]'
  fi
else
  echo "SKIP: private binfmt_misc: $why"
fi

check "no mount left under the scratch folder" eval '[ -z "$(mounts_under "$scratch")" ]'
echo "binfmt guard rails: $failures checks failed"
[ "$failures" -eq 0 ]
