#!/usr/bin/env bash
# tarvek-cfg in git, set up as the README says, in a scratch repository:
# git diff, log -p and show name the values that changed; two branches that
# tune neighbouring vehicles merge cleanly (git's own line merge would stop
# there), and so does a comment of the modder's; a true conflict brings
# every other change of both sides and marks the conflict in the file; a
# working copy that is no handling file never stops git diff.
#   tests/tools/git_drivers_test.sh TARVEK_CFG HANDLING_FILE
set -euo pipefail
tool=$(realpath "$1")
source_file=$(realpath "$2")

repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Only the settings made here: none of the machine's or the user's.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_PAGER=cat

git init -q -b main .
git config user.name "Test Modder"
git config user.email "modder@example.invalid"
git config diff.tarvek.textconv "$tool textconv"
git config merge.tarvek.name "handling.cfg, vehicle by vehicle"
git config merge.tarvek.driver "$tool merge %O %A %B -o %A --path %P"
echo "handling.cfg diff=tarvek merge=tarvek" >.gitattributes
mkdir data
# The modder's own comment above the vehicles, in every version.
sed 's/^SKARVEL /; my note: SKARVEL tuned for the hill climb\r\n&/' "$source_file" >data/handling.cfg
echo "first notes" >notes.txt
git add . && git commit -q -m base

# Replaces the text in column B (fMass) of one vehicle's standard line.
set_mass() {
  sed -i "s/^$1\( *\)[0-9.]*\t/$1\1$2\t/" data/handling.cfg
  grep -q "^$1 *$2"$'\t' data/handling.cfg || fail "could not set the mass of $1"
}

git checkout -q -b heavier-orvenna
set_mass ORVENNA 1700.0
git commit -q -am "heavier ORVENNA"
git checkout -q main
git checkout -q -b heavier-skarvel
set_mass SKARVEL 1300.0
git commit -q -am "heavier SKARVEL"

# diff, log -p and show: named values, without --ext-diff.
changed=$'-SKARVEL fMass 1200.0\n+SKARVEL fMass 1300.0'
[ "$(git diff main -- data/handling.cfg | grep '^[-+][^-+]')" = "$changed" ] \
  || fail "git diff showed: $(git diff main -- data/handling.cfg)"
[ "$(git log -p -1 -- data/handling.cfg | grep '^[-+][^-+]')" = "$changed" ] \
  || fail "git log -p showed: $(git log -p -1 -- data/handling.cfg)"
[ "$(git show HEAD | grep '^[-+][^-+]')" = "$changed" ] || fail "git show showed: $(git show HEAD)"

# Two branches tuning neighbouring lines merge cleanly; the comment stays.
git checkout -q main
git merge -q --no-edit heavier-orvenna
git merge -q --no-edit heavier-skarvel || fail "the merge of two different vehicles stopped"
"$tool" diff <(git show main~2:data/handling.cfg) data/handling.cfg >report.txt && fail "no change seen"
grep -q '^ORVENNA: fMass 1400.0 -> 1700.0$' report.txt || fail "ORVENNA's change is lost: $(cat report.txt)"
grep -q '^SKARVEL: fMass 1200.0 -> 1300.0$' report.txt || fail "SKARVEL's change is lost: $(cat report.txt)"
grep -q $'^; my note: SKARVEL tuned for the hill climb\r$' data/handling.cfg || fail "the modder's comment is gone"
rm report.txt

# A true conflict: the merge stops, the file holds every other change of
# both sides and a marker above the vehicle in conflict.
git checkout -q -b lighter main
set_mass QUASHTI 900.0
set_mass PELLUMBRA 2000.0
git commit -q -am "lighter QUASHTI, heavier PELLUMBRA"
git checkout -q -b heavier main
set_mass QUASHTI 1000.0
set_mass DELMORRAN 1700.0
git commit -q -am "heavier QUASHTI and DELMORRAN"
if git merge -q --no-edit lighter >merge.log 2>&1; then fail "a true conflict merged"; fi
grep -q "^conflict: QUASHTI fMass: base 950.0, ours 1000.0, theirs 900.0$" merge.log \
  || fail "the conflict was not listed: $(cat merge.log)"
grep -q "in 'data/handling.cfg', each marked" merge.log || fail "the message does not name the file: $(cat merge.log)"
git status --porcelain | grep -q "^UU data/handling.cfg" || fail "git does not show the conflict"
grep -q $'^; <<< tarvek-cfg merge conflict: QUASHTI fMass: base 950.0, ours 1000.0, theirs 900.0 >>>\r$' \
  data/handling.cfg || fail "no marker in the file"
grep -A1 '^; <<< tarvek-cfg merge conflict' data/handling.cfg | grep -q '^QUASHTI *1000.0'$'\t' \
  || fail "the marker is not right above QUASHTI as ours has it"
grep -q '^PELLUMBRA *2000.0'$'\t' data/handling.cfg || fail "THEIRS' change to PELLUMBRA is lost"
grep -q '^DELMORRAN *1700.0'$'\t' data/handling.cfg || fail "OURS' change to DELMORRAN is lost"
"$tool" check data/handling.cfg >check.txt && fail "check passes a file with a conflict marker"
grep -q ": unresolved merge conflict: QUASHTI fMass" check.txt || fail "check did not report the marker: $(cat check.txt)"
git merge --abort
rm -f merge.log check.txt

# A working copy that is no handling file: git diff shows it as text, exits
# 0, and still shows another file's change.
printf 'not a handling file\r\nat all\r\n' >data/handling.cfg
echo "second notes" >notes.txt
git diff >diff.txt || fail "git diff stopped: $(cat diff.txt)"
grep -q '^+second notes$' diff.txt || fail "the other file's change is not shown: $(cat diff.txt)"
grep -q '^+not a handling file' diff.txt || fail "the text file is not shown line by line: $(cat diff.txt)"
echo "git drivers: PASS"
