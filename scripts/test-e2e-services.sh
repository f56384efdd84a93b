#!/usr/bin/env bash
# End-to-end checks of the Linux layer's message box and folder browser
# under Xvfb, answered by keyboard with xdotool as a user would:
#   1. MessageBoxA answered with Escape, Enter and Space returns IDOK (1);
#   2. the folder browser cancelled with Escape gives no folder;
#   3. the folder browser walked by keyboard gives the chosen folder;
#   4. nothing of ours is written while doing so;
#   5. the window tests of platform_services_tests, which need a display.
# Usage: scripts/test-e2e-services.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
probe=$root/$build/bin/platform_services_probe
tests=$root/$build/bin/platform_services_tests

source "$root/scripts/e2e-lib.sh"
need_built "$probe"
need_built "$tests"
run_under_xvfb TARVEK_E2E_SERVICES_UNDER_XVFB "$@"

make_scratch

# A home of its own, so the browser opens in a known folder and anything
# written there shows.
export HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config
mkdir -p "$HOME/games/corvale/data" "$XDG_CONFIG_HOME"
echo "not a folder" > "$HOME/readme.txt"

# Runs the probe with "$@", waits for the window titled $title, focuses it,
# presses the keys in $keys, and checks that the probe printed $want and
# ended with 0.
title=
keys=()
probe_case() {
  local name=$1 want=$2 out pid win code
  shift 2
  out=$scratch/probe.out
  "$probe" "$@" >"$out" &
  pid=$!
  if ! win=$(wait_window "$title"); then
    fail "$name: no window titled '$title'"
    kill "$pid" 2>/dev/null || true
    return
  fi
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 0.2
  for k in "${keys[@]}"; do key "$k"; done
  code=0
  wait_exit "$pid" || code=$?
  if [ "$code" -ne 0 ]; then
    fail "$name: the probe ended with $code"
  elif [ "$(cat "$out")" != "$want" ]; then
    fail "$name: printed '$(cat "$out")', want '$want'"
  else
    pass "$name"
  fi
}

# --- 1. Message boxes ------------------------------------------------------
for answer in Escape Return space; do
  title="Box answered with $answer"
  keys=("$answer")
  probe_case "MessageBoxA answered with $answer returns IDOK" "result 1" \
    message-box "$title" "Can't run without Corvale directory" information
done

# --- 2. Folder browser cancelled -------------------------------------------
# The browser's caption is the system's whatever title the caller gives; the
# title is the text above the list (FolderChooser tests below).
title="Browse For Folder"
keys=(Escape)
probe_case "the folder browser cancelled with Escape gives no folder" "cancelled" \
  folder "Locate Corvale Directory"

# --- 3. Folder browser walked by keyboard ----------------------------------
# The home lists ../ and games/: Down twice selects games/, Enter opens it,
# Down twice selects corvale/, Alt+O chooses it.
keys=(Down Down Return Down Down alt+o)
probe_case "the folder browser chosen by keyboard gives the folder" \
  "folder $HOME/games/corvale" folder "Locate Corvale Directory"

# --- 4. Nothing of ours written --------------------------------------------
# FLTK 1.3 itself records its option defaults under ~/.fltk the first time
# a program asks for them; that file is the toolkit's, not ours.
written=$(cd "$scratch" && find home config -mindepth 1 | grep -v '^home/\.fltk' | sort | tr '\n' ' ')
if [ "$written" = "home/games home/games/corvale home/games/corvale/data home/readme.txt " ]; then
  pass "nothing was written besides the toolkit's own settings"
else
  fail "files appeared: $written"
fi

# --- 5. The window tests ---------------------------------------------------
if "$tests" --gtest_filter='MessageBoxWindow.*:FolderChooser.*' >"$scratch/window-tests.txt" 2>&1; then
  if grep -q '^\[  SKIPPED \]' "$scratch/window-tests.txt"; then
    fail "window tests were skipped although a display is there"
  else
    pass "window tests: $(grep -c '^\[       OK \]' "$scratch/window-tests.txt") passed"
  fi
else
  fail "window tests:"
  grep -E 'Failure|FAILED|Expected|Which is|actual' "$scratch/window-tests.txt" | head -40
fi

summary
