/*
 * Writes and reads CSV tables, turning Windows-1252 values into UTF-8 cells and back. For writing,
 * csvCell encodes, guards and quotes one value, and csvLine joins finished cells into a row. For
 * reading, CsvReader::open must come first: it strips the byte order mark, turns down UTF-16 and
 * other separators and settles the encoding. Each call of next then takes a raw row from
 * CsvSplitter and turns its cells back into plain values. The reader keeps only a view, so the
 * caller's bytes must outlive it.
 */
#include "csv_table.h"

#include "windows1252.h"

#include <memory>
#include <optional>

namespace windows1252 = tarvek::windows1252;

namespace {

// ---------------------------------------------------------------------------
// Windows-1252 and UTF-8
// ---------------------------------------------------------------------------

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (!windows1252::nextUtf8(text, at)) return false;
    return true;
}

// The cell's UTF-8 text as Windows-1252 bytes; false for a character that
// has none.
bool fileTextFromUtf8(std::string_view text, std::string& out, std::string& problem) {
    // `text` must already be valid UTF-8, because the result of nextUtf8 is used unchecked.
    // CsvReader::next ensures this by calling only when isUtf8 held for the whole table; cutting
    // at commas, quotes and line ends, all ASCII, can't split a character.
    out.clear();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const std::optional<unsigned char> byte = windows1252::byteOf(*windows1252::nextUtf8(text, at));
        if (!byte) {
            // nextUtf8 has moved `at` past the character, so start to `at` covers all its bytes
            // and the message shows it whole.
            problem = "holds '" + std::string(text.substr(start, at - start)) +
                      "', a character the handling file can't hold (it is Windows-1252 text)";
            return false;
        }
        out += static_cast<char>(*byte);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `upper` must be in capitals already; only the letters of `text` are raised, and only ASCII ones.
bool equalsIgnoringCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

bool needsQuotes(std::string_view cell) { return cell.find_first_of(",\"\r\n") != std::string_view::npos; }

std::string quoted(std::string_view cell) {
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The text of a cell written ="TEXT", its quotes doubled inside; nothing
// for any other cell.
std::optional<std::string> formulaText(std::string_view cell) {
    // Three characters is the least, ="" for an empty text; in a shorter cell the opening quote
    // would also count as the closing one.
    if (cell.size() < 3 || cell.substr(0, 2) != "=\"" || cell.back() != '"') return std::nullopt;
    const std::string_view inside = cell.substr(2, cell.size() - 3);
    std::string text;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '"') {
            // A single quote inside means some other formula: ="A"&"B" is left as it stands.
            if (i + 1 >= inside.size() || inside[i + 1] != '"') return std::nullopt;
            ++i;
        }
        text += inside[i];
    }
    return text;
}

// ---------------------------------------------------------------------------
// Splitting the text into rows and cells
// ---------------------------------------------------------------------------

}  // namespace

// Cuts the table's text into rows and cells.
class CsvSplitter {
public:
    explicit CsvSplitter(std::string_view text) : text_(text) {}

    // The next row's cells' raw text (quotes undone); false after the last
    // row. unclosed() tells a row cut short by the text's end in quotes.
    bool nextRow(std::vector<std::string>& row) {
        row.clear();
        if (at_ >= text_.size()) return false;
        for (;;) {
            row.push_back(cell());
            // The cut-off row still counts as a row, so that the reader can give its number in the
            // problem.
            if (unclosed_) return true;
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                // A comma as the very last character has an empty cell after it that the loop
                // would not reach: "a," is two cells.
                if (at_ == text_.size()) row.emplace_back();
                if (at_ < text_.size()) continue;
            }
            skipLineEnd();
            return true;
        }
    }
    bool unclosed() const { return unclosed_; }

private:
    // One cell, up to the ',' or line end after it.
    std::string cell() {
        std::string text;
        if (at_ < text_.size() && text_[at_] == '"') {
            ++at_;
            for (;;) {
                if (at_ >= text_.size()) {
                    unclosed_ = true;
                    return text;
                }
                const char c = text_[at_++];
                if (c != '"') {
                    text += c;
                } else if (at_ < text_.size() && text_[at_] == '"') {
                    // A doubled quote stands for one quote and the cell goes on; a quote followed
                    // by anything else closes it. Commas and line ends in between are ordinary
                    // text.
                    text += '"';
                    ++at_;
                } else {
                    break;
                }
            }
        }
        // Text after a closing quote, or a cell without quotes.
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' && text_[at_] != '\r') text += text_[at_++];
        return text;
    }

    void skipLineEnd() {
        // Takes CR LF, LF alone or CR alone as one line end; at the text's end it does nothing.
        if (at_ < text_.size() && text_[at_] == '\r') ++at_;
        if (at_ < text_.size() && text_[at_] == '\n') ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool unclosed_ = false;
};

namespace {

bool isEmptyRow(const std::vector<std::string>& row) {
    for (const std::string& cell : row)
        if (!cell.empty()) return false;
    return true;
}

// A header of one cell that holds ';' or a tab: a table of another
// separator, which would read as one column.
std::optional<std::string> otherSeparator(const std::vector<std::string>& header) {
    // The right separator would have cut a real header into several cells, so ';' or a tab counts
    // only when there is just one.
    if (header.size() != 1) return std::nullopt;
    if (header.front().find(';') != std::string::npos) return "';'";
    if (header.front().find('\t') != std::string::npos) return "tabs";
    return std::nullopt;
}

}  // namespace

// Whether a spreadsheet might take the text for a number, date, formula or truth value. It errs
// towards yes: a digit anywhere is enough, so "MAR1" is guarded, while "INFERNUS" is not.
bool spreadsheetMayConvert(std::string_view text) {
    if (text.empty()) return false;
    if (!isAsciiLetter(text.front()) && text.front() != '_') return true;
    for (char c : text)
        if (isDigit(c)) return true;
    return equalsIgnoringCase(text, "TRUE") || equalsIgnoringCase(text, "FALSE");
}

// Text at risk is written as a formula that yields it, then quoted for CSV: MAR1 becomes ="MAR1"
// and then "=""MAR1""". Reading undoes this in reverse, the splitter first and formulaText second.
std::string csvCell(std::string_view text, bool isText) {
    std::string cell = windows1252::toUtf8(text);
    if (isText && spreadsheetMayConvert(text)) cell = "=" + quoted(cell);
    return needsQuotes(cell) ? quoted(cell) : cell;
}

// Cells must come from csvCell, as nothing is quoted here.
std::string csvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += ',';
        line += cells[i];
    }
    return line + "\r\n";
}

CsvReader::CsvReader(std::string_view bytes) : bytes_(bytes) {}

bool CsvReader::open(std::vector<CsvProblem>& problems) {
    if (bytes_.substr(0, 2) == "\xFF\xFE" || bytes_.substr(0, 2) == "\xFE\xFF") {
        problems.push_back({0, 0, "is UTF-16 text; save it as CSV in UTF-8"});
        return false;
    }
    // Left in place, the mark would become part of the first header cell and hide a quote that
    // opens it.
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") bytes_.remove_prefix(3);
    std::vector<std::string> header;
    // A splitter of its own, so that next still starts with the header row.
    CsvSplitter(bytes_).nextRow(header);
    if (std::optional<std::string> separator = otherSeparator(header)) {
        problems.push_back({1, 0,
                            "the cells are separated by " + *separator +
                                "; save the table as CSV with ',' between cells and '.' as the decimal point"});
        return false;
    }
    // Decided once for the whole table: a single invalid sequence makes every cell count as
    // Windows-1252 and pass unconverted.
    utf8_ = isUtf8(bytes_);
    return true;
}

bool CsvReader::next(std::vector<std::string>& cells, std::size_t& row, std::vector<CsvProblem>& problems) {
    // Made on the first call rather than in the constructor, because open may still shorten
    // bytes_.
    if (!splitter_) splitter_ = std::make_unique<CsvSplitter>(bytes_);
    if (done_ || !splitter_->nextRow(cells)) return false;
    // Counts rows, not text lines: a quoted cell with a line break in it doesn't raise the number.
    // Empty rows count too and come back with no cells.
    row = ++rows_;
    if (splitter_->unclosed()) {
        problems.push_back({row, 0, "a cell in quotes has no closing quote before the table's end"});
        done_ = true;
        return false;
    }
    if (isEmptyRow(cells)) cells.clear();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::string& cell = cells[c];
        if (utf8_) {
            std::string text;
            std::string problem;
            if (!fileTextFromUtf8(cell, text, problem)) {
                // The cell keeps its UTF-8 bytes and the row still returns true, so one pass
                // collects the problems of all cells; callers must look at `problems` as well as
                // the result.
                problems.push_back({row, c + 1, problem});
                continue;
            }
            cell = std::move(text);
        }
        if (std::optional<std::string> text = formulaText(cell)) cell = std::move(*text);
    }
    return true;
}

// Defined here because destroying splitter_ needs the full CsvSplitter class.
CsvReader::~CsvReader() = default;

// Columns count from 1, and there is no zero digit, hence the column - 1: 26 gives "Z", 27 "AA"
// and 28 "AB". Column 0 gives an empty name.
std::string spreadsheetColumnName(std::size_t column) {
    std::string name;
    for (; column > 0; column = (column - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}
