// csv_table.h - the vehicle table as comma-separated text, written so that a
// spreadsheet opened with its default settings changes no cell's meaning,
// and read back as tarvek-cfg wrote it or as a spreadsheet saved it again.
//
// Writing: UTF-8, cells separated by ',', lines ended by CR LF. A cell that
// holds a ',', a '"' or a line end is put in quotes, its quotes doubled. A
// text cell a spreadsheet would take for something else (a number such as
// 1E5 or 00123, a date, a truth value such as TRUE, a formula) is written as
// the formula of that text, ="00123": it then shows and saves as the text.
//
// Reading: a UTF-8 byte-order mark is passed over; a table that is not
// UTF-8 is taken as Windows-1252 bytes (as older spreadsheets save "CSV");
// a cell in quotes may hold separators and line ends; a cell ="TEXT" is the
// text. Cells come back as the handling file's single-byte text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Whether a spreadsheet may take the text cell `text` for something other
// than text: it holds a digit, starts with anything but a letter or '_', or
// is a truth value in any case.
bool spreadsheetMayConvert(std::string_view text);

// One cell of a row. `text` is the file's single-byte text; `isText` marks
// a cell that must stay text (identifiers, column names), which is written
// as ="..." when spreadsheetMayConvert says so. Numbers are written as
// they are.
std::string csvCell(std::string_view text, bool isText);

// Cells joined by ',' and ended by CR LF.
std::string csvLine(const std::vector<std::string>& cells);

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// A cell or a row the table can't be read at: row and column from 1 (0
// for the whole table or the whole row) and why.
struct CsvProblem {
    std::size_t row = 0;
    std::size_t column = 0;
    std::string what;
};

class CsvSplitter;

// Reads a table a row at a time, so no more than one row's cells are held.
class CsvReader {
public:
    // Over the table's bytes, which must outlive the reader.
    explicit CsvReader(std::string_view bytes);
    ~CsvReader();
    // Looks at the table as a whole first: false, with the problem, for one
    // in UTF-16 or one whose cells are separated by ';' or tabs.
    bool open(std::vector<CsvProblem>& problems);
    // The next row's cells, quotes and ="..." undone, as single-byte text,
    // and its number (from 1); a row of empty cells comes back without
    // cells. A cell holding a character that has no byte in Windows-1252
    // adds a problem and is left as it is. False after the last row, and at
    // a cell in quotes never closed (a problem then).
    bool next(std::vector<std::string>& cells, std::size_t& row, std::vector<CsvProblem>& problems);

private:
    std::string_view bytes_;
    std::unique_ptr<CsvSplitter> splitter_;
    bool utf8_ = true;
    bool done_ = false;
    std::size_t rows_ = 0;
};

// The spreadsheet's name of a column from 1: "A", "Z", "AA", "DC".
std::string spreadsheetColumnName(std::size_t column);
