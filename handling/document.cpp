/*
 * Splits the bytes of a handling file into lines, and rebuilds the text with some lines or tokens
 * changed and the rest copied byte for byte. The constructor walks the bytes once, and addLine
 * notes each line's place, its line end and whether it parses. The accessors cut views out of that
 * one byte string, so a view lasts no longer than the document. Records are parsed again on each
 * request. DocumentEdits only collects edits, numbered by the document's unedited lines; applyTo
 * then makes them in one forward pass and leaves the document itself unchanged.
 */
#include "document.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "line_cursor.h"
#include "writer.h"

namespace {

constexpr char kCtrlZ = '\x1A';

// The part of a line the reader parses: up to its first NUL byte.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

// Lines tile the bytes without gaps, which lets applyTo copy runs of lines by offset alone.
// "a\r\nb" gives offset 0, length 3, line end 2, then offset 3, length 1, line end 0. A final '\n'
// starts no further empty line, and empty input has no lines.
HandlingDocument::HandlingDocument(std::string bytes) : bytes_(std::move(bytes)) {
    const std::size_t ctrlZ = bytes_.find(kCtrlZ);
    lines_.reserve(bytes_.size() / 64 + 1);
    std::size_t start = 0;
    while (start < bytes_.size()) {
        std::size_t newline = bytes_.find('\n', start);
        std::size_t end = newline == std::string::npos ? bytes_.size() : newline + 1;
        std::size_t endLength = 0;
        // The test against `start` keeps an LF at the first byte of the file from looking at the
        // byte before it.
        if (newline != std::string::npos) endLength = newline > start && bytes_[newline - 1] == '\r' ? 2 : 1;
        // Without a Ctrl-Z, find gives npos, which is never below `end`, so no line counts as
        // lying after it.
        addLine(start, end - start, endLength, ctrlZ < end);
        start = end;
    }
}

// The order matters: readerText looks at the stored endLength, and readStandard and readExtra look
// at the stored kind, so both are set before they are needed.
void HandlingDocument::addLine(std::size_t offset, std::size_t length, std::size_t endLength, bool afterCtrlZ) {
    DocumentLine& line = lines_.emplace_back();
    line.offset = offset;
    line.length = static_cast<std::uint32_t>(length);
    line.endLength = static_cast<std::uint8_t>(endLength);
    if (endLength > 0) ++endedLines_;
    if (endLength == 2) ++crLfLines_;
    // The line ends are counted above, so lines from the Ctrl-Z on still weigh in usualLineEnd.
    // Their kind stays the default, Comment.
    if (afterCtrlZ) return;
    const std::size_t index = lines_.size() - 1;
    std::string text = readerText(index);
    line.kind = lineKindOf(text);
    if (line.kind == LineKind::Comment) return;
    // The reader cuts a longer line into pieces: none of them is this line.
    if (text.size() > kLinePieceMax) return;
    if (line.kind == LineKind::Standard) {
        HandlingRecord record;
        line.accepted = readStandard(index, record);
    } else {
        ExtraRecord extra;
        line.accepted = readExtra(index, extra);
    }
}

std::string_view HandlingDocument::line(std::size_t line) const {
    const DocumentLine& at = lines_[line];
    return std::string_view(bytes_).substr(at.offset, at.length);
}

std::string_view HandlingDocument::content(std::size_t line) const {
    std::string_view text = this->line(line);
    return text.substr(0, text.size() - lines_[line].endLength);
}

std::string_view HandlingDocument::lineEnd(std::size_t line) const {
    std::string_view text = this->line(line);
    return text.substr(text.size() - lines_[line].endLength);
}

std::string HandlingDocument::readerText(std::size_t line) const {
    std::string_view text = content(line);
    std::size_t nul = text.find('\0');
    // A line cut at a NUL gets no '\n', since the parser's text stops before reaching it.
    if (nul != std::string_view::npos) return std::string(text.substr(0, nul));
    std::string parsed(text);
    if (lines_[line].endLength > 0) parsed += '\n';
    return parsed;
}

bool HandlingDocument::isDataLine(std::size_t line) const { return lines_[line].kind != LineKind::Comment; }

std::string_view HandlingDocument::identifier(std::size_t line) const {
    if (!isDataLine(line)) return {};
    std::string_view text = beforeNul(content(line));
    // An extra line's marker is one character and no part of the identifier.
    if (lines_[line].kind != LineKind::Standard) text.remove_prefix(1);
    LineCursor cursor(text);
    return nextToken(cursor);
}

std::string_view HandlingDocument::valueToken(std::size_t line, int index) const {
    if (!isDataLine(line)) return {};
    std::string_view text = beforeNul(content(line));
    if (lines_[line].kind != LineKind::Standard) text.remove_prefix(1);
    LineCursor cursor(text);
    std::string_view token = nextToken(cursor);
    // Runs index + 1 times, as the token in hand is the identifier: index 0 takes one step. An
    // empty token ends the walk early, so an index past the last token gives "".
    for (int i = 0; i <= index && !token.empty(); ++i) token = nextToken(cursor);
    return token;
}

namespace {

// Spaces after an identifier of `oldLength` followed by `spaces` spaces,
// for one of `newLength`: the first value keeps its column where it can.
std::size_t paddingFor(std::size_t oldLength, std::size_t spaces, std::size_t newLength) {
    // With an identifier of 7 and 3 spaces the value stands at column 10: a new identifier of 5
    // gets 5 spaces, one of 12 gets a single space, so that the two tokens never run together.
    const std::size_t column = oldLength + spaces;
    return column > newLength ? column - newLength : 1;
}

}  // namespace

// Works in one pass from left to right: `copied` is the offset in the old content up to which
// everything has been written or replaced. Each change first copies the untouched bytes before its
// token, then writes the new text and moves `copied` past the old one.
std::string HandlingDocument::lineWithTokens(std::size_t line, std::vector<TokenChange> changes) const {
    const std::string_view content = this->content(line);
    const std::string_view text = beforeNul(content);
    // Where each token of the line starts and ends, the identifier first.
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    LineCursor cursor(text.substr(lines_[line].kind == LineKind::Standard ? 0 : 1));
    for (std::string_view token = nextToken(cursor); !token.empty(); token = nextToken(cursor)) {
        // nextToken gives views into the line itself, so the pointer difference is the offset in
        // `content`, with an extra line's marker counted.
        const auto start = static_cast<std::size_t>(token.data() - content.data());
        tokens.emplace_back(start, start + token.size());
    }
    // The pass can't go back, so changes must be in token order. The sort is stable, so of two
    // changes to one token the first in the list wins.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TokenChange& a, const TokenChange& b) { return a.index < b.index; });
    std::string out;
    out.reserve(content.size() + 32);
    std::size_t copied = 0;
    for (const TokenChange& change : changes) {
        // Shifts the index to a place in `tokens`: the identifier (-1) becomes 0, the first value
        // (0) becomes 1.
        const auto token = static_cast<std::size_t>(change.index - kIdentifierToken);
        if (token >= tokens.size()) {
            // Missing: after the line's text, a space before it.
            out.append(content.substr(copied, text.size() - copied));
            // Stops at the end of the parsed text, not of the content: a NUL and the bytes after
            // it still follow the added value, which the parser would not see behind them.
            copied = text.size();
            if (out.empty() || (out.back() != ' ' && out.back() != '\t')) out += ' ';
            out += change.text;
            continue;
        }
        if (tokens[token].first < copied) continue;  // a second change of one token
        out.append(content.substr(copied, tokens[token].first - copied));
        out += change.text;
        copied = tokens[token].second;
        if (change.index != kIdentifierToken) continue;
        std::size_t spaces = 0;
        while (copied + spaces < text.size() && text[copied + spaces] == ' ') ++spaces;
        // The padding is changed only when spaces alone lead up to more text. With a tab after
        // them, or nothing, the old spacing is left for the next copy to take over as it stands.
        const bool onlySpaces = copied + spaces < text.size() && text[copied + spaces] != '\t' && spaces > 0;
        if (!onlySpaces) continue;
        out.append(paddingFor(tokens[token].second - tokens[token].first, spaces, change.text.size()), ' ');
        copied += spaces;
    }
    out.append(content.substr(copied));
    out += lineEnd(line);
    return out;
}

// Parses into a local record, so the caller's `record` is untouched whenever this returns false.
bool HandlingDocument::readStandard(std::size_t line, HandlingRecord& record) const {
    if (lines_[line].kind != LineKind::Standard) return false;
    std::string text = readerText(line);
    if (text.size() > kLinePieceMax) return false;
    LineCursor cursor(text);
    HandlingRecord read;
    if (parseStandardLine(cursor, read) != 0) return false;
    record = read;
    return true;
}

bool HandlingDocument::readExtra(std::size_t line, ExtraRecord& record) const {
    std::optional<ExtraKind> kind = extraKindOf(lines_[line].kind);
    if (!kind) return false;
    std::string text = readerText(line);
    if (text.size() > kLinePieceMax) return false;
    // The text handed to the parser starts after the marker; the kind, passed separately, tells it
    // which values to expect.
    LineCursor cursor(std::string_view(text).substr(1));
    ExtraRecord read;
    if (parseExtraLine(cursor, read, *kind) != 0) return false;
    record = read;
    return true;
}

// ---------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------

void DocumentEdits::replace(std::size_t line, std::string text) { edits_.push_back({line, Kind::Replace, std::move(text)}); }

void DocumentEdits::insertBefore(std::size_t line, std::string text) {
    edits_.push_back({line, Kind::Insert, std::move(text)});
}

void DocumentEdits::remove(std::size_t line) { edits_.push_back({line, Kind::Remove, {}}); }

namespace {

// The line end a rewritten line takes: its own, or for a last line without
// one, none.
std::string withLineEnd(std::string text, std::string_view lineEnd) {
    text += lineEnd;
    return text;
}

}  // namespace

void DocumentEdits::replaceRecord(const HandlingDocument& document, std::size_t line, const HandlingRecord& record) {
    replace(line, withLineEnd(standardLineText(record), document.lineEnd(line)));
}

void DocumentEdits::replaceRecord(const HandlingDocument& document, std::size_t line, ExtraKind kind,
                                  const ExtraRecord& extra) {
    replace(line, withLineEnd(extraLineText(kind, extra), document.lineEnd(line)));
}

// `copied` is the next document line not yet dealt with. Inserts leave it alone, while a replace
// or remove moves it past the line, so that line's old bytes are never copied.
std::string DocumentEdits::applyTo(const HandlingDocument& document) const {
    // Edits in line order; at one line the inserts first, each kind in the
    // order it was made.
    std::vector<const Edit*> ordered;
    ordered.reserve(edits_.size());
    std::size_t added = 0;
    for (const Edit& edit : edits_) {
        ordered.push_back(&edit);
        added += edit.text.size();
    }
    // Inserts sort ahead of a replace or remove at the same line because they belong before it,
    // even when they were made later. Replace and remove rank equal, so the stable sort keeps the
    // order they were made in.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Edit* a, const Edit* b) {
        if (a->line != b->line) return a->line < b->line;
        return (a->kind == Kind::Insert) > (b->kind == Kind::Insert);
    });
    const std::string_view bytes = document.bytes();
    std::string out;
    out.reserve(bytes.size() + added + 2);
    std::size_t copied = 0;  // lines before this one are in `out`
    // Appends the untouched lines from `copied` up to `line` as one block. It adds no line end
    // between an edit's text and the block, so that text has to bring its own.
    auto copyTo = [&](std::size_t line) {
        if (line <= copied) return;
        const std::size_t from = document.at(copied).offset;
        const std::size_t to = line < document.lineCount() ? document.at(line).offset : bytes.size();
        out.append(bytes.substr(from, to - from));
        copied = line;
    };
    auto startLine = [&] {
        // The last line had no line end: a line after it needs one.
        if (!out.empty() && out.back() != '\n') out += document.usualLineEnd();
    };
    for (const Edit* edit : ordered) {
        // An insert beyond the last line is held to lineCount() and lands at the end.
        copyTo(std::min(edit->line, document.lineCount()));
        if (edit->kind == Kind::Insert) {
            startLine();
            out += edit->text;
            continue;
        }
        // The first change moved `copied` to line + 1, so a later one for the same line no longer
        // matches: the first change made wins.
        if (edit->line != copied) continue;  // a second change of one line
        if (edit->kind == Kind::Replace) {
            startLine();
            out += edit->text;
        }
        copied = edit->line + 1;
    }
    copyTo(document.lineCount());
    return out;
}
