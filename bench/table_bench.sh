#!/usr/bin/env bash
# Times whole tarvek-cfg processes on the vehicle table, as a user runs them,
# on files our writer did not shape (generate_mixed_file.cpp: mixed
# separators, extra lines, repeated identifiers, refused lines): export to a
# CSV file, import of that table unedited (nothing is written), import with
# every 10th row's mass changed, and one set. Each for two sizes ten times
# apart, to show the work grows linearly. Prints the median of `runs` runs:
# wall-clock and processor (user + system) seconds, and the largest peak
# memory (maximum resident set size) that /usr/bin/time -v reports.
#   bench/table_bench.sh [build-folder] [vehicles] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
vehicles=${2:-20000}
runs=${3:-5}

if [ "$build" = build ]; then
  scripts/install-deps.sh cmake ninja-build g++ libbenchmark-dev time
  cmake --preset default >/dev/null
  cmake --build --preset default --target tarvek-cfg generate_mixed_file
fi
tool=$build/bin/tarvek-cfg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Runs the command `runs` times, each after `prepare` (untimed); prints the
# median wall-clock and processor seconds and the peak resident set in KB.
measure() {
  local prepare=$1 walls=() cpus=() peak=0 kb
  shift
  for ((i = 0; i < runs; i++)); do
    eval "$prepare"
    local start=$EPOCHREALTIME
    "${pin[@]}" /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" ||
      { cat "$work/stderr.txt" >&2; exit 1; }
    local end=$EPOCHREALTIME
    walls+=("$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f", e - s}')")
    cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$work/time.txt")")
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    ((kb > peak)) && peak=$kb
  done
  echo "$(median "${walls[@]}") $(median "${cpus[@]}") $peak"
}

report() {
  local label=$1 wall=$2 cpu=$3 kb=$4
  awk -v l="$label" -v w="$wall" -v c="$cpu" -v k="$kb" \
    'BEGIN {printf "  %-34s %.3f s (processor %.3f s), peak memory %.1f MB\n", l, w, c, k / 1024}'
}

for n in $((vehicles / 10)) "$vehicles"; do
  "$build/bin/generate_mixed_file" "$n" "$work/mixed.cfg"
  cp "$work/mixed.cfg" "$work/original.cfg"
  "$tool" export "$work/mixed.cfg" -o "$work/table.csv" 2>/dev/null
  rows=$(($(wc -l <"$work/table.csv") - 1))
  # Every 10th row one kilogram heavier (rows whose identifier needs no quotes).
  awk -F, 'BEGIN { OFS = "," } NR > 1 && NR % 10 == 0 && $1 !~ /"/ { $2 = $2 + 1 } { print }' \
    "$work/table.csv" >"$work/edited.csv"
  echo "file: $n vehicles, $(stat -c %s "$work/mixed.cfg") bytes; table: $rows rows, $(stat -c %s "$work/table.csv") bytes"
  report "export FILE -o TABLE" $(measure : "$tool" export "$work/mixed.cfg" -o "$work/out.csv")
  report "import TABLE FILE, unedited" $(measure : "$tool" import "$work/table.csv" "$work/mixed.cfg")
  cmp -s "$work/mixed.cfg" "$work/original.cfg" || { echo "import unedited changed the file" >&2; exit 1; }
  report "import TABLE FILE, every 10th row" \
    $(measure 'cp "$work/original.cfg" "$work/mixed.cfg"' "$tool" import "$work/edited.csv" "$work/mixed.cfg")
  id=$(awk -F, 'NR == 2 {print $1}' "$work/table.csv" | sed -E 's/^"=""(.*)"""$/\1/')
  report "set FILE $id fMass=1" \
    $(measure 'cp "$work/original.cfg" "$work/mixed.cfg"' "$tool" set "$work/mixed.cfg" -- "$id" fMass=1)
done
