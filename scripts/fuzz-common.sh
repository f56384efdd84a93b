# Shared by fuzz.sh and test-fuzz-short.sh: builds the libFuzzer target with
# the 'fuzz' preset and names its binary, dictionary and seed folders.
# Sourced, not run.

fuzz_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_binary="$fuzz_root/build-fuzz/bin/handling_roundtrip_fuzz"
fuzz_dict="$fuzz_root/fuzz/handling.dict"

# Presets are found in the current folder, so the build runs from the root
# whatever folder the script was started from.
build_fuzz_target() {
  (cd "$fuzz_root" &&
    cmake --preset fuzz >/dev/null &&
    cmake --build --preset fuzz --parallel "${TARVEK_JOBS:-2}" --target handling_roundtrip_fuzz)
}

# Our own seeds, the tests' fixtures and the demo game's handling file: every
# folder that exists (the seeds are only read, never added to).
seed_folders() {
  local folder
  for folder in fuzz/seeds tests/fixtures examples/demo-game/data; do
    [ -d "$fuzz_root/$folder" ] && printf '%s\n' "$fuzz_root/$folder"
  done
}
