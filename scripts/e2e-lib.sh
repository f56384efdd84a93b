# Shared by the end-to-end scripts (scripts/test-e2e-*.sh, scripts/test-windows.sh),
# the benchmarks under Xvfb and run.sh: the Xvfb screen, the editor's caption,
# the remembered game folder, the Xvfb re-run, the PASS/FAIL tally and the
# waits and keys of xdotool.
# Sourced, not run; it sets no shell options of its own.

# The screen every Xvfb of ours has. -noreset: the server would otherwise
# reset each time its last client leaves, and a program starting in that
# moment finds no display.
xvfb_screen="-screen 0 1280x1024x24"
xvfb_args="$xvfb_screen -noreset"

# The caption of the editor's window (and of the layer's dialog viewer).
editor_title="Tarvek 1.2"

# Remembers folder $2 as the editor does, in the settings store folder $1
# (the registry key on Linux): 512 bytes of REG_BINARY, the text of $2, a NUL
# and zero filler. $2 is written as given, so a caller adds the separator.
remember_folder() {
  local store=$1 folder=$2
  if [ ${#folder} -gt 511 ]; then
    echo "the path $folder is too long for the editor's 511-character paths" >&2
    return 2
  fi
  mkdir -p "$store"
  { printf '%s' "$folder"; head -c $((512 - ${#folder})) /dev/zero; } > "$store/CorvaleDir"
  printf 'REG_BINARY' > "$store/CorvaleDir.type"
}

# How long wait_window and wait_exit poll: $wait_tries times, $wait_step
# seconds apart (10 s in all). A script for a slower program sets both.
wait_tries=100
wait_step=0.1
# The pause after each key, so the program has handled it before the next.
key_pause=0.15

passes=0
failures=0

# Re-runs the script (args after $1) under xvfb-run unless a display and marker variable $1 are set.
run_under_xvfb() {
  local marker=$1
  shift
  if [ -z "${DISPLAY:-}" ] || [ -z "${!marker:-}" ]; then
    exec env "$marker=1" xvfb-run -a -s "$xvfb_args" "$0" "$@"
  fi
}

# Fails the script at once unless program $1 is built.
need_built() {
  [ -x "$1" ] || { echo "FAIL: $1 is missing: build first"; exit 1; }
}

# Sets $scratch to a fresh folder, removed when the script ends, after the
# processes whose ids are in the variables named "$@" (set later, or empty)
# are ended.
make_scratch() {
  scratch=$(mktemp -d)
  scratch_processes=("$@")
  trap end_scratch EXIT
}

end_scratch() {
  local name
  for name in "${scratch_processes[@]}"; do
    [ -n "${!name:-}" ] && kill "${!name}" 2>/dev/null || true
  done
  rm -rf "$scratch"
}

# Prints "PASS: $1" and counts it.
pass() { echo "PASS: $1"; passes=$((passes + 1)); }

# Prints "FAIL: $1" and counts it.
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Prints "N passed, M failed"; returns 0 only when nothing failed (the script's exit status).
summary() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# Waits for a visible window titled exactly $1 (a regex); prints its id, else returns 1.
wait_window() {
  local id
  for _ in $(seq 1 "$wait_tries"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep "$wait_step"
  done
  return 1
}

# Waits for child process $1 to end; returns its exit code, or kills it and returns 124 on timeout.
wait_exit() {
  for _ in $(seq 1 "$wait_tries"); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep "$wait_step"
  done
  kill "$1" 2>/dev/null || true
  return 124
}

# Presses the keys "$@" (xdotool names) in the focused window, then pauses $key_pause seconds.
key() { xdotool key --clearmodifiers "$@"; sleep "$key_pause"; }

# From the focused vehicle list: the second vehicle gets mass 2345.6 and SIT_IN_BOAT toggled.
edit_second_vehicle() {
  # Down chooses the second vehicle; Tab moves to the mass edit with its text
  # selected, and typing replaces it.
  key Down
  key Tab
  xdotool type --delay 40 "2345.6"
  sleep 0.2
  # Shift+Tab from the vehicle list wraps to the last box in tab order,
  # SIT_IN_BOAT; Space toggles it.
  key shift+Tab
  key shift+Tab
  key space
}

# The pop-up on screen (an open list or menu): the first mapped,
# override-redirect child of the root window without a name whose corner is
# on the screen (a window manager keeps its own such windows, 1 pixel wide,
# just off the edges). Prints "ID WIDTHxHEIGHT+X+Y", or nothing.
open_popup() {
  local id geometry
  while read -r id geometry; do
    [[ "$geometry" =~ ^[0-9]+x[0-9]+[+](-?[0-9]+)[+](-?[0-9]+)$ ]] || continue
    ((BASH_REMATCH[1] >= 0 && BASH_REMATCH[2] >= 0)) || continue
    ((BASH_REMATCH[1] < 1280 && BASH_REMATCH[2] < 1024)) || continue
    xwininfo -id "$id" 2>/dev/null | grep -q "Override Redirect State: yes" || continue
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    echo "$id $geometry"
    return 0
  done < <(xwininfo -root -children | awk '/\(has no name\): \(\)/ {print $1, $(NF-1)}')
}

# Where window $1's client area is on the screen, also inside a window
# manager's frame: sets X and Y.
client_position() {
  read -r X Y < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')
}
