#!/usr/bin/env bash
# The vehicle table through LibreOffice Calc, as a modder takes it:
# tarvek-cfg export writes the CSV, Calc opens it with its default settings
# and saves it as xlsx, then as CSV again, and tarvek-cfg import takes that
# back. Unedited, the file comes back byte for byte, also its vehicles whose
# names a spreadsheet takes for numbers, dates or truth values (1E5, 00123,
# MAR1, TRUE). Then one value is changed in Calc's CSV by a script: import
# changes exactly that value.
#   tests/tools/spreadsheet_round_trip_test.sh TARVEK_CFG HANDLING_FILE
set -euo pipefail
tool=$(realpath "$1")
source_file=$(realpath "$2")

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v soffice >/dev/null ||
  fail "soffice (LibreOffice Calc) is not installed; scripts/install-deps.sh installs libreoffice-calc-nogui"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Calc with a profile of its own, so neither the user's settings nor a
# running Calc play a part.
calc() {
  soffice -env:UserInstallation="file://$work/profile" --headless "$@" >calc.log 2>&1 ||
    { cat calc.log >&2; fail "soffice $*"; }
}

cp "$source_file" handling.cfg
for id in 1E5 00123 MAR1 TRUE false 1-2 12:30 3.5E-2 1/2 50% =SUM 'A,B' 'Q"T' $'\x80URO'; do
  "$tool" copy handling.cfg SKARVEL "$id" >/dev/null
done
"$tool" copy handling.cfg -- SKARVEL -5 >/dev/null
cp handling.cfg original.cfg

"$tool" export handling.cfg -o table.csv
calc --convert-to xlsx --outdir xlsx table.csv
calc --convert-to csv --outdir calc xlsx/table.xlsx
[ -s calc/table.csv ] || fail "Calc wrote no CSV"
# Calc's own text, not ours: it drops trailing zeros.
grep -q '^SKARVEL,1200,1.9,' calc/table.csv || fail "Calc's CSV is not as expected: $(grep -m1 SKARVEL calc/table.csv)"

out=$("$tool" import calc/table.csv handling.cfg)
[ -z "$out" ] || fail "import without edits changed: $out"
cmp handling.cfg original.cfg || fail "import without edits changed the file"

# SKARVEL's mass edited in Calc's table.
awk -F, 'BEGIN { OFS = "," } $1 == "SKARVEL" { $2 = "1350" } { print }' calc/table.csv >edited.csv
out=$("$tool" import edited.csv handling.cfg)
[ "$out" = "SKARVEL: fMass 1200.0 -> 1350.0" ] || fail "import of the edit printed: $out"
sed '0,/^SKARVEL        1200\.0/s//SKARVEL        1350.0/' original.cfg >expected.cfg
cmp handling.cfg expected.cfg || fail "import of the edit changed more than SKARVEL's mass"
echo "spreadsheet round trip: passed"
