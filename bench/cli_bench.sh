#!/usr/bin/env bash
# Times whole tarvek-cfg processes, as a user runs them, on the benchmarks'
# generated file of 100,000 vehicles (about 19 MB): normalize to standard
# output, and diff of that file and a tuned copy. Then normalize again on
# files our writer did not shape (generate_mixed_file.cpp: mixed separators,
# extra lines, repeated identifiers, refused lines): one of as many vehicles
# and one of about 100 MB. Prints the median of five runs each, the
# throughput of normalize, diff against normalize, and the peak memory
# (maximum resident set size) that /usr/bin/time -v reports.
#
# Then diff and merge on the mixed file of about 100 MB (or MIXED_FILE, any
# handling file) and two versions of it that change different vehicles and
# some of the same values: their time and peak memory against the files'
# total size.
#   bench/cli_bench.sh [build-folder] [vehicles] [runs] [mixed-megabytes]
#   MIXED_FILE=handling.cfg bench/cli_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
vehicles=${2:-100000}
runs=${3:-5}
mixed_megabytes=${4:-100}

if [ "$build" = build ]; then
  scripts/install-deps.sh cmake ninja-build g++ libbenchmark-dev time
  cmake --preset default >/dev/null
  cmake --build --preset default --target tarvek-cfg generate_file generate_mixed_file
fi
tool=$build/bin/tarvek-cfg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/generate_file" "$vehicles" "$work/generated.cfg"
"$build/bin/generate_file" "$vehicles" "$work/tuned.cfg" --tuned
"$build/bin/generate_mixed_file" "$vehicles" "$work/mixed.cfg"
"$build/bin/generate_mixed_file" 0 "$work/mixed-large.cfg" --megabytes "$mixed_megabytes"
size=$(stat -c %s "$work/generated.cfg")

pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)

# Runs the command `runs` times; prints the median wall-clock seconds, the
# median processor seconds (user and system: less moved by other programs on
# a shared machine) and the largest peak resident set size in KB.
measure() {
  local walls=() cpus=() peak=0 kb
  for ((i = 0; i < runs; i++)); do
    # Wall-clock time to the microsecond (time -v gives hundredths, a tenth
    # of a whole run here); it includes starting /usr/bin/time, well under 1 ms.
    local start=$EPOCHREALTIME
    "${pin[@]}" /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || true
    local end=$EPOCHREALTIME
    walls+=("$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f", e - s}')")
    cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$work/time.txt")")
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    ((kb > peak)) && peak=$kb
  done
  echo "$(median "${walls[@]}") $(median "${cpus[@]}") $peak"
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

read -r normalize normalize_cpu normalize_kb < <(measure "$tool" normalize "$work/generated.cfg" -)
read -r diff diff_cpu diff_kb < <(measure "$tool" diff "$work/generated.cfg" "$work/tuned.cfg")
awk -v size="$size" -v vehicles="$vehicles" -v n="$normalize" -v nc="$normalize_cpu" -v nkb="$normalize_kb" \
    -v d="$diff" -v dc="$diff_cpu" -v dkb="$diff_kb" 'BEGIN {
  mb = size / 1e6
  printf "file: %d vehicles, %.1f MB; medians of wall-clock and of processor (user + system) time\n", vehicles, mb
  printf "normalize to standard output: %.3f s, %.0f MB/s (processor %.3f s, %.0f MB/s), peak memory %.1f MB (%.2f x the file)\n",
         n, mb / n, nc, mb / nc, nkb / 1024, nkb * 1024 / size
  printf "diff of two such files:       %.3f s, %.2f x normalize (processor %.3f s, %.2f x), peak memory %.1f MB (%.2f x one file)\n",
         d, d / n, dc, dc / nc, dkb / 1024, dkb * 1024 / size
}'

# normalize on a file the bench's writer did not shape.
normalize_line() {
  local file=$1 label=$2 n nc nkb size
  read -r n nc nkb < <(measure "$tool" normalize "$file" -)
  size=$(stat -c %s "$file")
  awk -v size="$size" -v n="$n" -v nc="$nc" -v nkb="$nkb" -v label="$label" 'BEGIN {
    mb = size / 1e6
    printf "%s, %.1f MB: normalize %.3f s, %.0f MB/s (processor %.3f s, %.0f MB/s), peak memory %.1f MB (%.2f x the file)\n",
           label, mb, n, mb / n, nc, mb / nc, nkb / 1024, nkb * 1024 / size
  }'
}
normalize_line "$work/mixed.cfg" "mixed file of $vehicles vehicles"
normalize_line "$work/mixed-large.cfg" "mixed file of about $mixed_megabytes MB"

# ---------------------------------------------------------------------------
# diff and merge on a mixed file
# ---------------------------------------------------------------------------

# A version of the mixed file with the mass of every `every`-th vehicle from
# `from` set to `mass`.
tune_file() {
  awk -v every="$3" -v from="$4" -v mass="$5" '
       /^[;%!$]/ || NF < 33 { print; next }
       {
         n++
         if (n % every == from && match($0, /^[ \t]*[^ \t]+[ \t]+/)) {
           head = substr($0, 1, RLENGTH)
           rest = substr($0, RLENGTH + 1)
           end = match(rest, /[ \t\r]/)
           $0 = head mass (end ? substr(rest, end) : "")
         }
         print
       }' "$1" >"$2"
}

if [ -n "${MIXED_FILE:-}" ]; then
  cp "$MIXED_FILE" "$work/base.cfg"
else
  cp "$work/mixed-large.cfg" "$work/base.cfg"
fi
tune_file "$work/base.cfg" "$work/ours.cfg" 10 0 1700.0
tune_file "$work/base.cfg" "$work/theirs-step.cfg" 10 5 1650.0
# THEIRS also changes every 1000th vehicle that OURS changed: conflicts.
tune_file "$work/theirs-step.cfg" "$work/theirs.cfg" 1000 0 1600.0
rm "$work/theirs-step.cfg"
mixed=$(stat -c %s "$work/base.cfg")
three=$(( mixed + $(stat -c %s "$work/ours.cfg") + $(stat -c %s "$work/theirs.cfg") ))
two=$(( mixed + $(stat -c %s "$work/ours.cfg") ))
read -r mdiff mdiff_cpu mdiff_kb < <(measure "$tool" diff "$work/base.cfg" "$work/ours.cfg")
read -r merge merge_cpu merge_kb < <(measure "$tool" merge "$work/base.cfg" "$work/ours.cfg" "$work/theirs.cfg" \
                                       -o "$work/out.cfg")
awk -v mixed="$mixed" -v two="$two" -v three="$three" -v lines="$(wc -l <"$work/base.cfg")" \
    -v d="$mdiff" -v dc="$mdiff_cpu" -v dkb="$mdiff_kb" -v m="$merge" -v mc="$merge_cpu" -v mkb="$merge_kb" 'BEGIN {
  printf "mixed file: %d lines, %.1f MB\n", lines, mixed / 1e6
  printf "diff of two mixed files:   %.3f s (processor %.3f s), peak memory %.1f MB (%.2f x the two files)\n",
         d, dc, dkb / 1024, dkb * 1024 / two
  printf "merge of three mixed files: %.3f s (processor %.3f s), peak memory %.1f MB (%.2f x the three files)\n",
         m, mc, mkb / 1024, mkb * 1024 / three
}'
