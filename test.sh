#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test:
#   unit, editor and tool tests (ctest), the window tests under Xvfb, the
#   install rules and the Debian package, the same suite under
#   AddressSanitizer + UndefinedBehaviorSanitizer, a short fuzz run, the
#   Windows build with its tests under wine64, and the 32-bit Windows
#   programs themselves under 32-bit Wine (natively where the machine runs
#   32-bit code, else through qemu-i386; the part that needs root runs
#   through sudo), after a check of that stage's guard rails.
# Every stage runs even when an earlier one failed; the summary at the end
# names the stages that failed, and the exit status is 1 when any did.
#   ./test.sh            all stages
#   ./test.sh quick      the Linux build, its tests and the window tests only
set -uo pipefail
cd "$(dirname "$0")" || exit 2

# One run at a time in this folder: two would build into and test the same
# build folders. The lock is held by flock itself (-o: the stages' own
# programs, such as a server left running, do not inherit it).
if [ -z "${TARVEK_TEST_LOCKED:-}" ]; then
  mkdir -p build
  lock=$PWD/build/.test.sh.lock
  code=0
  TARVEK_TEST_LOCKED=1 flock -n -E 75 -o "$lock" "$PWD/test.sh" "$@" || code=$?
  if [ "$code" -eq 75 ]; then
    echo "test.sh: another ./test.sh is running in this folder ($PWD); waiting for it to end"
    TARVEK_TEST_LOCKED=1 exec flock -o "$lock" "$PWD/test.sh" "$@"
  fi
  exit "$code"
fi

scripts/install-deps.sh || { echo "test.sh: installing the build's packages failed"; exit 2; }

passed=()
failed=()
stage() {
  local name=$1
  shift
  echo
  echo "=== $name ==="
  local start=$SECONDS
  if "$@"; then
    passed+=("$name")
    echo "=== $name: passed in $((SECONDS - start)) s ==="
  else
    failed+=("$name")
    echo "=== $name: FAILED after $((SECONDS - start)) s ==="
  fi
}

linux_build() {
  cmake --preset default && cmake --build --preset default
}

stage "Linux build" linux_build
# Under Xvfb, so the tests that show real windows run too.
stage "Unit, editor and tool tests" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset default
stage "Dialog layer end to end (Xvfb)" scripts/test-e2e-layer.sh build
stage "Drop-down list end to end (Xvfb)" scripts/test-e2e-droplist.sh build
stage "Editor end to end (Xvfb)" scripts/test-e2e-editor.sh build
stage "Message box and folder browser end to end (Xvfb)" scripts/test-e2e-services.sh build
stage "Start-up end to end (Xvfb)" scripts/test-e2e-startup.sh build
stage "Under window managers: the end-to-end scripts, frame, pop-ups, dialogs, close box, Alt+F4 (openbox and xfwm4 on Xvfb)" scripts/test-e2e-wm.sh build

if [ "${1:-all}" != quick ]; then
  stage "Packaging: the install, menu entry, man pages, completion and the Debian package" scripts/test-packaging.sh
  stage "Sanitizers: every test under ASan and UBSan" scripts/test-asan.sh
  stage "Fuzz round trip (short run)" scripts/test-fuzz-short.sh
  stage "Windows build, its tests and the editor under Wine" \
    env TARVEK_LINUX_SAVED=build/e2e/linux-saved.cfg scripts/test-windows.sh
  stage "The 32-bit stage's guard rails: binfmt_misc entries and mounts (as a normal user)" \
    scripts/test-binfmt-guards.sh
  stage "32-bit Windows programs under 32-bit Wine (natively or through qemu-i386)" \
    env TARVEK_LINUX_SAVED=build/e2e/linux-saved.cfg scripts/test-windows32.sh
fi

echo
echo "=== Summary ==="
for name in "${passed[@]}"; do echo "passed: $name"; done
for name in "${failed[@]}"; do echo "FAILED: $name"; done
total=$((${#passed[@]} + ${#failed[@]}))
if [ ${#failed[@]} -eq 0 ]; then
  echo "All $total stages passed."
else
  echo "${#failed[@]} of $total stages FAILED."
  exit 1
fi
