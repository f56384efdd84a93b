// tarvek-cfg export, import, get, set and copy, run as a user runs them:
// the bytes they write, what they print, and what they refuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tool_run.h"

namespace {

using namespace tool_test;

// Values are split by tabs and the identifier is padded to 15 characters, as the editor writes
// them. These strings hold no line end, so each test picks its own.
const std::string kCar =
    "SKARVEL        1200.0\t1.90\t4.30\t1.20\t0.00\t0.00\t-0.25\t70\t1.30\t0.85\t0.48\t4\t150.00\t9.50\tR\tP\t9.00\t"
    "0.50\t1\t30.00\t1.60\t0.15\t0.15\t0.90\t65000\t0.25\t-0.10\t0.55\t0.20\t180\t2\t1";
// nFlags is hex text: 80000 has only bit 19 set, which is IS_BOAT. That flag is separate from the
// boat line below, which is matched by the identifier.
const std::string kSkiff =
    "SILTSKIFF      1800.0\t2.20\t6.50\t1.60\t0.00\t0.00\t-0.40\t80\t0.70\t0.60\t0.50\t1\t110.00\t5.00\tR\tP\t0.50\t"
    "0.20\t0\t28.00\t0.90\t0.85\t0.70\t1.00\t12000\t0.10\t0.70\t0.80\t0.00\t80000\t0\t0";
// The extra line of SILTSKIFF: '%', the same identifier and 14 values, from ThrustY (0.650) to
// Look_L_R_BehindCamHeight (0.700).
const std::string kBoat = "% SILTSKIFF      0.650\t3.200\t-0.700\t4.500\t2.800\t0.050\t0.900\t0.850\t0.970\t0.900\t"
                          "0.550\t0.200\t0.850\t0.700";
// Spaced by hand, with a value read only in part ("1,5") and words after
// its last value: a table changes neither.
const std::string kHand = "TUNED  1200 1.9 4.3 1.2 0 0 -0.25 70 1,5 0.85 0.48 4 150 9.5 R P 9 0.5 1 30 1.6 0.15 0.15 "
                          "0.9 65000 0.25 -0.1 0.55 0.2 180 2 1   ; tuned by hand";

// A file with what a modder's file holds besides the editor's own lines:
// comments, mixed line ends, a refused line, a second line of one
// identifier, a last line without a line end.
std::string modderFile() {
    // Tests count on the line numbers: 1 the comment, 2 SKARVEL, 3 TUNED, 4 SILTSKIFF, 5 BROKEN
    // with 2 of its 32 values, 6 the second SKARVEL with fMass 999.0, 7 empty, 8 the boat line. A
    // line put in between shifts the numbers in the expected messages. The replace works on a
    // copy, so kCar keeps its 1200.0.
    return "; my tuning\r\n" + kCar + "\r\n" + kHand + "\n" + kSkiff + "\r\n" + "BROKEN 950.0 1.70\r\n" +
           std::string(kCar).replace(kCar.find("1200.0"), 6, "999.0") + "\r\n\r\n" + kBoat;
}

// The table's lines and cells; the cells of tarvek-cfg's tables here hold
// no ',' of their own.
std::vector<std::vector<std::string>> cellsOf(const std::string& csv) {
    // The split takes no notice of quotes and leaves them in the cell, so a quoted name has to be
    // looked up with its quotes and csvOf can write the cell back unchanged.
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : linesOf(csv)) {
        // Starting with one cell and adding one per comma keeps empty cells at a row's end: "a,,"
        // gives three cells. Without that the row widths and the column numbers would not match
        // the header's.
        std::vector<std::string> cells(1);
        for (char c : line) {
            if (c == ',') cells.emplace_back();
            else if (c != '\r') cells.back() += c;
        }
        rows.push_back(cells);
    }
    return rows;
}

// The reverse of cellsOf. Cells are joined as they are, with no quoting, so a test that wants a
// comma or a quote inside a cell writes the CSV quoting itself.
std::string csvOf(const std::vector<std::vector<std::string>>& rows, const std::string& end = "\r\n") {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += (i > 0 ? "," : "") + row[i];
        text += end;
    }
    return text;
}

// Compares the raw cell text, quotes included, and needs at least a header row in `rows`.
std::size_t columnOf(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
    for (std::size_t c = 0; c < rows[0].size(); ++c)
        if (rows[0][c] == name) return c;
    // ADD_FAILURE marks the test as failed but lets it run on, and unlike ASSERT it may stand in a
    // function that returns a value. The 0 returned is a valid index, so the caller's next access
    // stays in range.
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// Starts at 1 to pass over the header and gives the first match. When nothing matches, the result
// is the header's own index, 0, after a recorded failure.
std::size_t rowOf(const std::vector<std::vector<std::string>>& rows, const std::string& identifier) {
    for (std::size_t r = 1; r < rows.size(); ++r)
        if (rows[r][0] == identifier) return r;
    ADD_FAILURE() << "no row " << identifier;
    return 0;
}

// The exported table of `file`, which must export cleanly.
std::vector<std::vector<std::string>> exported(const std::string& file) {
    // Only the status is checked, since an export may succeed and still report on standard error
    // what it left out, as it does for modderFile().
    ToolRun run = runTool({"export", file});
    EXPECT_EQ(run.status, 0) << run.err;
    return cellsOf(run.out);
}

// Changes the first occurrence only, in its own copy of the text. The check on `at` makes a test
// fail when its pattern no longer occurs, where otherwise the expected text would silently stay as
// it was.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// ---------------------------------------------------------------------------
// export
// ---------------------------------------------------------------------------

TEST(TarvekCfgTable, ExportNamesColumnsAsDiffAndWritesValuesAsTheFile) {
    // Without -o the table goes to standard output.
    ToolRun run = runTool({"export", TARVEK_DEMO_FILE});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto rows = cellsOf(run.out);
    ASSERT_EQ(rows.size(), 21u);  // the header and the demo's twenty vehicles
    const std::vector<std::string>& header = rows[0];
    // A standard line has 32 values. nFlags gets no column of its own: its 28 bits stand in its
    // place, right after fSuspensionAntiDive, which leaves 31 value columns. So 1 + 31 + 28 = 60
    // columns come before the extra lines' 47.
    ASSERT_EQ(header.size(), 107u);  // identifier, 31 values, 28 flag bits, 14 + 15 + 18 extra values
    EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 3),
              (std::vector<std::string>{"identifier", "fMass", "Dimensions.x"}));
    // A name a spreadsheet would take for something else stays text.
    EXPECT_EQ(header[columnOf(rows, "fSuspensionAntiDive") + 1], "\"=\"\"1G_BOOST\"\"\"");
    // Unquoted as CSV, this cell is ="bit27", a formula whose result is the text bit27. Bare, a
    // spreadsheet could read it as the cell in column BIT, row 27.
    EXPECT_EQ(header[columnOf(rows, "GOOD_INSAND") + 1], "\"=\"\"bit27\"\"\"");
    EXPECT_EQ(header.back(), "SpeedRes.z (S)");
    // SKARVEL's flags 180: IS_LOW (bit 7) and DBL_EXHAUST (bit 8).
    const auto& car = rows[rowOf(rows, "SKARVEL")];
    EXPECT_EQ(car[1], "1200.0");
    EXPECT_EQ(car[columnOf(rows, "TransmissionData.nDriveType")], "R");
    EXPECT_EQ(car[columnOf(rows, "IS_LOW")], "1");
    EXPECT_EQ(car[columnOf(rows, "DBL_EXHAUST")], "1");
    EXPECT_EQ(car[columnOf(rows, "IS_BOAT")], "0");
    // A vehicle without a boat line gets empty cells there, not zeros, so that import can tell "no
    // such line" from a value of 0.
    EXPECT_EQ(car[columnOf(rows, "ThrustY")], "");
    const auto& skiff = rows[rowOf(rows, "SILTSKIFF")];
    EXPECT_EQ(skiff[columnOf(rows, "IS_BOAT")], "1");
    EXPECT_EQ(skiff[columnOf(rows, "ThrustY")], "0.650");
    EXPECT_EQ(skiff[columnOf(rows, "Look_L_R_BehindCamHeight")], "0.700");
    // All five decimals must survive: written with two or three, this value would become zero or
    // lose its digits, and an import would then change the file.
    EXPECT_EQ(rows[rowOf(rows, "DRAKEWING")][columnOf(rows, "Yaw")], "-0.00080");
}

TEST(TarvekCfgTable, ExportTellsWhatTheTableLeavesOut) {
    ScratchFolder scratch;
    writeBytes(scratch / "h.cfg", modderFile());
    ToolRun run = runTool({"export", scratch / "h.cfg", "-o", scratch / "t.csv"});
    // Left-out lines and partly read values are reported but are no failure, so the status stays
    // 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // BROKEN has 2 of the 32 values, so 30 are missing. '1,5' is read up to the comma, which gives
    // 1, and the table shows it in the field's own format as 1.00.
    EXPECT_EQ(linesOf(run.err),
              (std::vector<std::string>{
                  "tarvek-cfg: export: not in the table: line 5: standard line dropped: Dimensions.y to nRearLights "
                  "are missing (30 fields)",
                  "tarvek-cfg: export: not in the table: line 6: a later standard line of 'SKARVEL' (the editor opens "
                  "only the first)",
                  "tarvek-cfg: export: line 3: fTractionMultiplier '1,5' is not read whole; the table holds 1.00"}));
    const auto rows = cellsOf(readBytes(scratch / "t.csv"));
    // The table never takes the handling file's place.
    ToolRun over = runTool({"export", scratch / "h.cfg", "-o", scratch / "h.cfg"});
    // Status 2 is what these tests expect for each refused command.
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(linesOf(over.err)[0], "tarvek-cfg: export: OUT is FILE itself, and the table would take the handling "
                                    "file's place; name another file");
    EXPECT_EQ(readBytes(scratch / "h.cfg"), modderFile());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][0], "TUNED");
    EXPECT_EQ(rows[2][columnOf(rows, "fTractionMultiplier")], "1.00");
}

TEST(TarvekCfgTable, ExportJsonIsOneObjectPerVehicle) {
    ToolRun run = runTool({"export", TARVEK_DEMO_FILE, "--json"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    // One line per vehicle and no header line, so one less than the CSV table has.
    ASSERT_EQ(lines.size(), 20u);
    // Stays empty if no line matches; substr(0, 61) of an empty string is valid, so the comparison
    // below fails without an exception.
    std::string skiff;
    for (const std::string& line : lines)
        if (line.rfind("{\"identifier\":\"SILTSKIFF\"", 0) == 0) skiff = line;
    // 61 is the length of the expected start. Numbers stand unquoted but keep the file's digits,
    // such as 1800.0 and 2.20.
    EXPECT_EQ(skiff.substr(0, 61), "{\"identifier\":\"SILTSKIFF\",\"fMass\":1800.0,\"Dimensions.x\":2.20,");
    EXPECT_NE(skiff.find(",\"TransmissionData.nDriveType\":\"R\","), std::string::npos);
    EXPECT_NE(skiff.find(",\"IS_BOAT\":1,"), std::string::npos);
    // The closing brace is part of the pattern: the boat line's last value ends the object, so no
    // keys follow for the bike or flying lines this vehicle lacks.
    EXPECT_NE(skiff.find(",\"Look_L_R_BehindCamHeight\":0.700}"), std::string::npos);
    // In JSON the keys of a missing line are left out altogether, where the CSV table has empty
    // cells.
    EXPECT_EQ(lines[1].find("ThrustY"), std::string::npos);  // SKARVEL has no boat line
}

// ---------------------------------------------------------------------------
// import
// ---------------------------------------------------------------------------

TEST(TarvekCfgTable, ExportThenImportLeavesTheFileByteForByte) {
    // The demo file covers regular lines; modderFile() covers what a rewrite would lose: mixed
    // line ends, odd spacing, the refused line and the missing last line end.
    for (const std::string& text : {readBytes(TARVEK_DEMO_FILE), modderFile()}) {
        ScratchFolder scratch;
        writeBytes(scratch / "h.cfg", text);
        // ASSERT stops here because the import below would have no table to read.
        ASSERT_EQ(runTool({"export", scratch / "h.cfg", "-o", scratch / "t.csv"}).status, 0);
        // Import compares values, not text: the table's 1.00 equals what is read from '1,5', and
        // 1200.0 equals TUNED's 1200, so neither counts as a change and the hand-made text stays.
        ToolRun run = runTool({"import", scratch / "t.csv", scratch / "h.cfg"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tarvek-cfg: import: no value of '" + (scratch / "h.cfg").string() +
                               "' changes; it was not written\n");
        EXPECT_EQ(readBytes(scratch / "h.cfg"), text);
        // Into another file: the same bytes.
        EXPECT_EQ(runTool({"import", scratch / "t.csv", scratch / "h.cfg", "-o", scratch / "out.cfg"}).status, 0);
        // With -o the output is written even when no value changes, so the caller can count on the
        // file being there.
        EXPECT_EQ(readBytes(scratch / "out.cfg"), text);
    }
}

TEST(TarvekCfgTable, ImportChangesExactlyTheValuesThatDiffer) {
    ScratchFolder scratch;
    writeBytes(scratch / "h.cfg", modderFile());
    auto rows = exported(scratch / "h.cfg");
    // The cell is given without a decimal, but the value is written in the field's format: 1350
    // becomes 1350.0, as 2 becomes 2.00 and 0.7 becomes 0.700 further down.
    rows[rowOf(rows, "SKARVEL")][columnOf(rows, "fMass")] = "1350";
    // The header cell still has its quotes in `rows`, so the lookup needs them too. Setting bit 0
    // turns hex 180 into 181.
    rows[rowOf(rows, "SKARVEL")][columnOf(rows, "\"=\"\"1G_BOOST\"\"\"")] = "1";
    rows[rowOf(rows, "TUNED")][columnOf(rows, "Dimensions.x")] = "2";
    rows[rowOf(rows, "SILTSKIFF")][columnOf(rows, "ThrustY")] = "0.7";
    rows[rowOf(rows, "SILTSKIFF")][columnOf(rows, "TransmissionData.nDriveType")] = "4";
    writeBytes(scratch / "t.csv", csvOf(rows));
    ToolRun run = runTool({"import", scratch / "t.csv", scratch / "h.cfg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                    "SKARVEL: fMass 1200.0 -> 1350.0",
                                    "SKARVEL: nFlags 180 -> 181 (+1G_BOOST)",
                                    "TUNED: Dimensions.x 1.90 -> 2.00",
                                    "SILTSKIFF: TransmissionData.nDriveType R -> 4",
                                    "SILTSKIFF boat line: ThrustY 0.650 -> 0.700",
                                }));
    std::string expected = modderFile();
    expected = replaced(expected, "SKARVEL        1200.0", "SKARVEL        1350.0");
    expected = replaced(expected, "0.20\t180\t2\t1\r\n", "0.20\t181\t2\t1\r\n");
    // Only the value's own characters change: the single spaces around it stay, though the new
    // text is one character longer.
    expected = replaced(expected, "TUNED  1200 1.9 ", "TUNED  1200 2.00 ");
    expected = replaced(expected, "5.00\tR\tP", "5.00\t4\tP");
    expected = replaced(expected, "% SILTSKIFF      0.650", "% SILTSKIFF      0.700");
    EXPECT_EQ(readBytes(scratch / "h.cfg"), expected);
}

TEST(TarvekCfgTable, ImportTakesTheTableAsASpreadsheetSavesIt) {
    ScratchFolder scratch;
    std::string file = readBytes(TARVEK_DEMO_FILE);
    // Both new names are padded to the length of the text they replace, so the columns stay in
    // place. 00123 would lose its zeros if read as a number.
    file = replaced(file, "\nSKARVEL   ", "\n00123     ");
    // Byte 80 is the euro sign in Windows-1252, the handling file's encoding.
    file = replaced(file, "\nQUASHTI", "\n\x80URO   ");
    writeBytes(scratch / "h.cfg", file);
    auto rows = exported(scratch / "h.cfg");
    EXPECT_EQ(rows[rowOf(rows, "\"=\"\"00123\"\"\"")][0], "\"=\"\"00123\"\"\"");
    // As LibreOffice Calc saves it: trailing zeros dropped, the identifiers
    // as their text, LF line ends; then with every cell quoted and a
    // byte-order mark, as other spreadsheets do.
    for (auto& row : rows) {
        for (std::string& cell : row) {
            // Cells with quotes are left for the step below. Header names such as Dimensions.x
            // hold a '.' too, but end in no '0', so nothing is cut from them. The '.' itself stops
            // the loop, so a cell can't run empty.
            if (cell.find('.') != std::string::npos && cell.find('"') == std::string::npos) {
                while (cell.back() == '0') cell.pop_back();
                // 0.00 has become "0." by now and ends as "0"; 0.650 is already "0.65" and keeps
                // its point.
                if (cell.back() == '.') cell.pop_back();
            }
            // Takes the text out of its formula: 4 characters go in front and 3 at the end. For
            // 00123 the cell has 12 characters, so substr(4, 5) gives 00123.
            if (cell.rfind("\"=\"\"", 0) == 0) cell = cell.substr(4, cell.size() - 7);
        }
    }
    // Confirms that the loop above did cut the zeros; otherwise the imports below would test
    // nothing but the table as exported.
    EXPECT_EQ(rows[2][1], "1200");
    const std::string calc = csvOf(rows, "\n");
    std::vector<std::vector<std::string>> quoted = rows;
    for (auto& row : quoted)
        for (std::string& cell : row) cell = "\"" + cell + "\"";
    // The exported table is UTF-8, with the euro sign as three bytes. This variant has the single
    // byte 80, which is not valid UTF-8, so import has to fall back to Windows-1252.
    const std::string windows1252 = replaced(calc, "\xE2\x82\xAC" "URO", "\x80URO");
    for (const std::string& table : {calc, "\xEF\xBB\xBF" + csvOf(quoted), windows1252}) {
        writeBytes(scratch / "t.csv", table);
        ToolRun run = runTool({"import", scratch / "t.csv", scratch / "h.cfg"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        // Every variant stands for the same values, so the file must be unchanged, which also
        // leaves it ready for the next table.
        EXPECT_EQ(readBytes(scratch / "h.cfg"), file);
    }
}

TEST(TarvekCfgTable, ImportErrorsNameRowAndColumnAndWriteNothing) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        std::string name;
        // Gets the rows by reference to change them freely, and returns the file's full text, so a
        // case can also spoil the bytes around the cells.
        std::function<std::string(Rows&)> table;  // the exported rows made into a bad table
        std::string error;                         // the first line on standard error, after "tarvek-cfg: import: "
    };
    // r[0] is the header, r[1] SKARVEL, r[2] TUNED and r[3] SILTSKIFF. Messages count rows from 1,
    // so r[2] is row 3, and name columns with spreadsheet letters: index 40 is the 41st column, AO
    // (26 + 15), and index 60 is BI (52 + 9). The header ends at the 107th column, DC, so one cell
    // more falls in DD.
    const std::vector<Case> cases = {
        {"unknown vehicle",
         [](Rows& r) { r[2][0] = "SKARVLE"; return csvOf(r); },
         "row 3: the file holds no vehicle 'SKARVLE'; a spreadsheet may have changed the name (a leading 0 dropped, "
         "a name read as a number or a date): export again and keep that column as text, or give --add to add the "
         "vehicle"},
        {"vehicle whose line is refused",
         [](Rows& r) { r[2][0] = "BROKEN"; return csvOf(r); },
         "row 3: the file's line 5 for 'BROKEN' is one the editor refuses, so it can't be changed; tarvek-cfg check "
         "says why"},
        {"unknown column",
         [](Rows& r) { r[0][3] = "Dimension.y"; return csvOf(r); },
         "row 1, column D: 'Dimension.y' is not a column tarvek-cfg knows (tarvek-cfg export writes their names)"},
        {"a column twice",
         [](Rows& r) { r[0][3] = "fMass"; return csvOf(r); },
         "row 1, column D: 'fMass' is there twice"},
        {"no identifier column",
         [](Rows& r) { for (auto& row : r) row.erase(row.begin()); return csvOf(r); },
         "row 1: the table has no identifier column, which names each row's vehicle"},
        {"not a number",
         [](Rows& r) { r[2][1] = "heavy"; return csvOf(r); },
         "row 3, column fMass (B): 'heavy' is not a number"},
        {"decimal comma",
         [](Rows& r) { r[2][1] = "\"1350,5\""; return csvOf(r); },
         "row 3, column fMass (B): '1350,5' is not a number: the decimal point is '.', not ','"},
        {"empty cell",
         [](Rows& r) { r[3][2] = ""; return csvOf(r); },
         "row 4, column Dimensions.x (C): '' is empty"},
        {"not a flag",
         [](Rows& r) { r[2][40] = "2"; return csvOf(r); },
         "row 3, column NOSWING_BOOT (AO): '2' is not 0 or 1"},
        {"a value for a line the vehicle lacks",
         [](Rows& r) { r[2][60] = "0.5"; return csvOf(r); },
         "row 3, column ThrustY (BI): '0.5' is for the vehicle's boat line, which it has none of; leave the cell "
         "empty"},
        {"too few cells",
         [](Rows& r) { r[3].resize(40); return csvOf(r); },
         "row 4, column NOSWING_BOOT (AO): the row ends before this column (it has 40 cells, the header 107)"},
        {"too many cells",
         [](Rows& r) { r[3].push_back("1"); return csvOf(r); },
         "row 4, column DD: a cell after the header's last column"},
        {"a vehicle twice",
         [](Rows& r) { r.push_back(r[1]); return csvOf(r); },
         "row 5: 'SKARVEL' is on row 2 already"},
        {"semicolons",
         [](Rows& r) { std::string t = csvOf(r); for (char& c : t) if (c == ',') c = ';'; return t; },
         "'TABLE' row 1: the cells are separated by ';'; save the table as CSV with ',' between cells and '.' as "
         "the decimal point"},
        {"UTF-16",
         [](Rows& r) { return "\xFF\xFE" + csvOf(r); },
         "'TABLE': is UTF-16 text; save it as CSV in UTF-8"},
        {"a quote never closed",
         [](Rows& r) { r[3][1] = "\"1300"; return csvOf(r); },
         "'TABLE' row 4: a cell in quotes has no closing quote before the table's end"},
        {"a character Windows-1252 lacks",
         [](Rows& r) { r[2][0] = "SK\xCE\xA9"; return csvOf(r); },
         "'TABLE' row 3, column A: holds '\xCE\xA9', a character the handling file can't hold (it is "
         "Windows-1252 text)"},
        {"no header",
         [](Rows&) { return std::string("\r\n"); },
         "row 1: the table has no header row of column names (tarvek-cfg export writes one)"},
    };
    ScratchFolder scratch;
    const std::string file = modderFile();
    writeBytes(scratch / "h.cfg", file);
    const Rows rows = exported(scratch / "h.cfg");
    const std::string table = (scratch / "t.csv").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so that one case's damage doesn't reach the next.
        Rows bad = rows;
        writeBytes(table, c.table(bad));
        ToolRun run = runTool({"import", table, scratch / "h.cfg"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        std::string expected = c.error;
        // The scratch path isn't known where the cases are written. An error that starts with
        // 'TABLE' (7 characters with its quotes) gets the path put in there; the others get it in
        // front, followed by a space.
        if (expected.rfind("'TABLE'", 0) == 0) expected.replace(0, 7, "'" + table + "'");
        else expected = "'" + table + "' " + expected;
        const std::vector<std::string> lines = linesOf(run.err);
        // At least the problem and the closing line. Only the first and last lines are compared,
        // because one bad cell or header may lead to further problems.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "tarvek-cfg: import: " + expected);
        EXPECT_EQ(lines.back(), "tarvek-cfg: import: nothing was written");
        // All problems must be found before anything is written, so the file is still whole for
        // the next case.
        EXPECT_EQ(readBytes(scratch / "h.cfg"), file);
    }
}

TEST(TarvekCfgTable, ImportListsEveryProblemUpToTwentyAndTheRestCounted) {
    ScratchFolder scratch;
    writeBytes(scratch / "h.cfg", readBytes(TARVEK_DEMO_FILE));
    auto rows = exported(scratch / "h.cfg");
    // Two bad cells in each of the 20 vehicles' rows make 40 problems.
    for (std::size_t r = 1; r < rows.size(); ++r) rows[r][1] = rows[r][2] = "x";
    writeBytes(scratch / "t.csv", csvOf(rows));
    ToolRun run = runTool({"import", scratch / "t.csv", scratch / "h.cfg"});
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> lines = linesOf(run.err);
    // 20 problems, the line that counts the other 40 - 20 = 20, and "nothing was written".
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[20], "tarvek-cfg: import: and 20 more problems");
}

TEST(TarvekCfgTable, ImportAddAddsANewVehicleAndItsExtraLine) {
    ScratchFolder scratch;
    const std::string file = "; mine\n" + kCar + "\n" + kSkiff + "\n" + kBoat + "\n; the end\n";
    writeBytes(scratch / "h.cfg", file);
    auto rows = exported(scratch / "h.cfg");
    // rows[2] is SILTSKIFF with its boat cells filled in, which is why the new vehicle gets a boat
    // line as well.
    rows.push_back(rows[2]);
    rows.back()[0] = "SKIFFTWO";
    rows.back()[1] = "1900";
    writeBytes(scratch / "t.csv", csvOf(rows));
    ToolRun refused = runTool({"import", scratch / "t.csv", scratch / "h.cfg"});
    // A name the file doesn't hold is refused without --add, so a misspelt name can't quietly
    // become a new vehicle.
    EXPECT_EQ(refused.status, 2);
    ToolRun run = runTool({"import", scratch / "t.csv", scratch / "h.cfg", "--add"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"+ SKIFFTWO (added)", "+ SKIFFTWO boat line (added)"}));
    // The new name is padded to the same width as the old one, and the table's 1900 is written as
    // 1900.0.
    const std::string skiff2 = replaced(replaced(kSkiff, "SILTSKIFF ", "SKIFFTWO  "), "1800.0", "1900.0");
    const std::string boat2 = replaced(kBoat, "SILTSKIFF ", "SKIFFTWO  ");
    // Each new line goes next to lines of its kind: the standard line below SILTSKIFF's, the boat
    // line below the boat line and still above the closing comment.
    EXPECT_EQ(readBytes(scratch / "h.cfg"),
              "; mine\n" + kCar + "\n" + kSkiff + "\n" + skiff2 + "\n" + kBoat + "\n" + boat2 + "\n; the end\n");
    // A new vehicle needs its whole line.
    rows.back()[0] = "SKIFFTHREE";
    // Index 5 is CentreOfMass.x. It goes from the header and from each row, so the table stays
    // regular and only the new vehicle lacks a value.
    for (auto& row : rows) row.erase(row.begin() + 5);
    writeBytes(scratch / "t.csv", csvOf(rows));
    ToolRun lacking = runTool({"import", scratch / "t.csv", scratch / "h.cfg", "--add"});
    EXPECT_EQ(lacking.status, 2);
    EXPECT_EQ(linesOf(lacking.err)[0], "tarvek-cfg: import: '" + (scratch / "t.csv").string() +
                                           "' row 4: to add 'SKIFFTHREE': a new vehicle needs every value of its "
                                           "standard line; the table lacks CentreOfMass.x");
}

// ---------------------------------------------------------------------------
// get, set, copy
// ---------------------------------------------------------------------------

TEST(TarvekCfgValues, GetPrintsNamedValues) {
    ToolRun run = runTool({"get", TARVEK_DEMO_FILE, "SILTSKIFF", "fMass", "IS_BOAT", "ThrustY", "nFlags"});
    EXPECT_EQ(run.status, 0);
    // Values come in the order they were asked for. nFlags can be named here although the table
    // has no such column, and is printed as the file's hex text.
    EXPECT_EQ(run.out, "fMass 1800.0\nIS_BOAT 1\nThrustY 0.650\nnFlags 80000\n");
    ToolRun json = runTool({"get", TARVEK_DEMO_FILE, "SILTSKIFF", "fMass", "IS_BOAT", "nFlags", "--json"});
    // nFlags is a string in JSON because it is hex: as a bare number 80000 would be read as
    // decimal, and a value with letters would not be valid JSON.
    EXPECT_EQ(json.out, "{\"identifier\":\"SILTSKIFF\",\"fMass\":1800.0,\"IS_BOAT\":1,\"nFlags\":\"80000\"}\n");
    ToolRun all = runTool({"get", TARVEK_DEMO_FILE, "SKARVEL"});
    // The table's 107 columns less the 14 + 15 + 18 of the extra lines.
    EXPECT_EQ(linesOf(all.out).size(), 60u);  // no boat, bike or flying values
    struct Refusal {
        std::vector<std::string> args;
        std::string error;
    } refusals[] = {
        {{"NOSUCH"}, "tarvek-cfg: get: the file holds no vehicle 'NOSUCH'"},
        {{"SKARVEL", "mass"}, "tarvek-cfg: get: 'mass' is not a column tarvek-cfg knows (tarvek-cfg export writes their names)"},
        {{"SKARVEL", "ThrustY"}, "tarvek-cfg: get: 'SKARVEL' has no boat line, which holds ThrustY"},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> args = {"get", TARVEK_DEMO_FILE};
        args.insert(args.end(), r.args.begin(), r.args.end());
        ToolRun refused = runTool(args);
        EXPECT_EQ(refused.status, 2);
        // The whole output is compared: get writes no file, so there is no closing "nothing was
        // written" line as with set and copy.
        EXPECT_EQ(refused.err, r.error + "\n");
    }
}

TEST(TarvekCfgValues, SetChangesOnlyTheNamedValuesText) {
    ScratchFolder scratch;
    writeBytes(scratch / "h.cfg", modderFile());
    ToolRun run = runTool({"set", scratch / "h.cfg", "TUNED", "fMass=1250", "IS_BOAT=1", "nRearLights=3"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Plain values of one line are joined with "; ", while flags get a line of their own. IS_BOAT
    // is bit 19, so hex 180 becomes 80180.
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{"TUNED: fMass 1200.0 -> 1250.0; nRearLights 1 -> 3",
                                        "TUNED: nFlags 180 -> 80180 (+IS_BOAT)"}));
    // Everything else in the hand-made line stays, including '1,5', which is not read whole, and
    // the words at its end.
    EXPECT_EQ(readBytes(scratch / "h.cfg"),
              replaced(modderFile(), kHand, replaced(replaced(kHand, "TUNED  1200 ", "TUNED  1250.0 "), " 180 2 1 ",
                                                      " 80180 2 3 ")));
    // Nothing to change: nothing written.
    ToolRun same = runTool({"set", scratch / "h.cfg", "TUNED", "fMass=1250.00"});
    // 1250.00 and the file's 1250.0 are the same value, so the different text alone causes no
    // change.
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
}

TEST(TarvekCfgValues, SetRefusesWhatTheReaderWouldNotReadWhole) {
    // set is stricter than the reader of the file: '1,5' in a file is read as 1 with a notice, but
    // as a new value it is refused, since the number stored would not be the one typed.
    struct Case {
        std::vector<std::string> assignments;
        std::string error;  // after "tarvek-cfg: set: "
    } cases[] = {
        {{"fMass=1,5"}, "fMass: '1,5' is not a number: the decimal point is '.', not ','"},
        {{"fMass=1 500"}, "fMass: '1 500' is not one word: it holds a space, a tab, a line end or a control byte"},
        {{"fMass="}, "fMass: a value can't be empty"},
        {{"nNumberOfGears=5"}, "'nNumberOfGears' is not a column tarvek-cfg knows (tarvek-cfg export writes their names)"},
        {{"TransmissionData.nNumberOfGears=4.5"}, "TransmissionData.nNumberOfGears: '4.5' is not a whole number"},
        {{"bABS=yes"}, "bABS: 'yes' is not 0 or 1"},
        {{"nFlags=2a0"}, "nFlags: '2a0' is not 1 to 7 upper-case hex digits"},
        {{"IS_BOAT=2"}, "IS_BOAT: '2' is not 0 or 1"},
        {{"ThrustY=0.7"}, "ThrustY: '0.7' is for the vehicle's boat line, which it has none of; leave the cell empty"},
        {{"identifier=OTHER"}, "identifier: 'OTHER' can't be changed here: copy FILE FROM NEW makes a vehicle of another name"},
        {{"fMass=1e400"}, "fMass: '1e400' is beyond the range of the file's numbers"},
    };
    ScratchFolder scratch;
    writeBytes(scratch / "h.cfg", modderFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // fMass=1300 is valid on its own and comes first, so each case also shows that one bad
        // assignment holds back the good one before it.
        std::vector<std::string> args = {"set", scratch / "h.cfg", "SKARVEL", "fMass=1300"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "tarvek-cfg: set: " + c.error + "\ntarvek-cfg: set: nothing was written\n");
        EXPECT_EQ(readBytes(scratch / "h.cfg"), modderFile());
    }
}

TEST(TarvekCfgValues, CopyAddsTheVehicleWithItsLinesBelowItsSource) {
    ScratchFolder scratch;
    // SKARVEL stands between the skiff's two lines, so a copy placed at the file's end, or with
    // both new lines together, would fail the comparison below.
    const std::string file = kSkiff + "\r\n" + kCar + "\r\n" + kBoat;  // the last line has no line end
    writeBytes(scratch / "h.cfg", file);
    ToolRun run = runTool({"copy", scratch / "h.cfg", "SILTSKIFF", "SKIFF2", "-o", scratch / "out.cfg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"+ SKIFF2 (added, a copy of line 1)",
                                                          "+ SKIFF2 boat line (added, a copy of line 3)"}));
    // The old last line gets a line end so that a new one can follow, and the new last line has
    // none, as before. The shorter name is padded to keep the values in their columns.
    EXPECT_EQ(readBytes(scratch / "out.cfg"),
              kSkiff + "\r\n" + replaced(kSkiff, "SILTSKIFF   ", "SKIFF2      ") + "\r\n" + kCar + "\r\n" + kBoat +
                  "\r\n" + replaced(kBoat, "SILTSKIFF   ", "SKIFF2      "));
    // With -o, FILE is only read.
    EXPECT_EQ(readBytes(scratch / "h.cfg"), file);
    struct Refusal {
        std::string from;
        std::string name;
        std::string error;
    } refusals[] = {
        {"SILTSKIFF", "SKARVEL", "the file holds a vehicle 'SKARVEL' already"},
        {"NOSUCH", "OTHER", "the file holds no vehicle 'NOSUCH'"},
        {"SKARVEL", "FIFTEENCHARSXYZ", "NEW 'FIFTEENCHARSXYZ' is longer than 14 characters"},
        {"SKARVEL", ";NOTE", "NEW ';NOTE' starts with ';', which makes its line a comment"},
        {"SKARVEL", "%BOAT", "NEW '%BOAT' starts with '%', which marks a boat, bike or flying line"},
    };
    // No -o here, so a copy that was wrongly accepted would go into h.cfg itself, and the check
    // after the loop would show it. FIFTEENCHARSXYZ has 15 characters, one more than the limit.
    for (const Refusal& r : refusals) {
        ToolRun refused = runTool({"copy", scratch / "h.cfg", r.from, r.name});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "tarvek-cfg: copy: " + r.error + "\ntarvek-cfg: copy: nothing was written\n");
    }
    EXPECT_EQ(readBytes(scratch / "h.cfg"), file);
}
