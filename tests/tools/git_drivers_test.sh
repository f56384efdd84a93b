#!/usr/bin/env bash
# tarvek-cfg as git's diff and merge driver for handling.cfg, in a scratch
# repository: two branches that tune neighbouring vehicles merge cleanly
# (git's own line merge would stop there), and a true conflict stops the merge
# with the file left as it was.
#   tests/tools/git_drivers_test.sh TARVEK_CFG HANDLING_FILE
set -euo pipefail
tool=$(realpath "$1")
source_file=$(realpath "$2")

repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Only the settings made here: none of the machine's or the user's.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

git init -q -b main .
git config user.name "Test Modder"
git config user.email "modder@example.invalid"
git config diff.tarvek.command "$tool diff"
git config merge.tarvek.name "handling.cfg, vehicle by vehicle"
git config merge.tarvek.driver "$tool merge %O %A %B -o %A"
echo "handling.cfg diff=tarvek merge=tarvek" >.gitattributes
mkdir data
cp "$source_file" data/handling.cfg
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

# The diff driver: git passes path, old file, hex, mode, new file, hex, mode.
shown=$(git diff main -- data/handling.cfg)
[ "$shown" = $'tarvek-cfg diff data/handling.cfg\nSKARVEL: fMass 1200.0 -> 1300.0' ] \
  || fail "git diff showed: $shown"

# Two branches tuning neighbouring lines merge cleanly.
git checkout -q main
git merge -q --no-edit heavier-orvenna
git merge -q --no-edit heavier-skarvel || fail "the merge of two different vehicles stopped"
"$tool" diff <(git show main~2:data/handling.cfg) data/handling.cfg >report.txt && fail "no change seen"
[ "$(cat report.txt)" = $'ORVENNA: fMass 1400.0 -> 1700.0\nSKARVEL: fMass 1200.0 -> 1300.0' ] \
  || fail "the merged file reads back as: $(cat report.txt)"
"$tool" check data/handling.cfg >/dev/null || fail "the merged file does not read back cleanly"
rm report.txt

# A true conflict stops the merge and leaves our side's file as it was.
git checkout -q -b lighter main
set_mass QUASHTI 900.0
git commit -q -am "lighter QUASHTI"
git checkout -q -b heavier main
set_mass QUASHTI 1000.0
git commit -q -am "heavier QUASHTI"
before=$(sha1sum data/handling.cfg)
if git merge -q --no-edit lighter >merge.log 2>&1; then fail "a true conflict merged"; fi
grep -q "conflict: QUASHTI: fMass: base 950.0, ours 1000.0, theirs 900.0" merge.log \
  || fail "the conflict was not listed: $(cat merge.log)"
git status --porcelain | grep -q "^UU data/handling.cfg" || fail "git does not show the conflict"
[ "$(sha1sum data/handling.cfg)" = "$before" ] || fail "the conflicted file was changed"
echo "git drivers: PASS"
