// document.h - a handling file as its lines, for tools that change a few
// lines of a modder's file and leave every other byte as it was.
//
// A HandlingDocument holds the file's bytes and, for each line, where it
// lies and what the reader makes of it: a comment, or a standard or extra
// line that the reader accepts or refuses. Records are read from a line
// only when asked for. DocumentEdits replace, insert and remove whole lines;
// applied to the document they give its bytes with those lines changed and
// nothing else: a line written anew takes the writer's own text for its
// record and the line end of the line it replaces.
//
//   HandlingDocument document(std::move(bytes));
//   DocumentEdits edits;
//   HandlingRecord record;
//   if (document.readStandard(7, record)) {
//       record.fMass = 1400.0f;
//       edits.replaceRecord(document, 7, record);
//   }
//   std::string changed = edits.applyTo(document);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "handling_records.h"
#include "reader.h"

// A new text for one token of a data line: `index` as valueToken's (0: the
// first value after the identifier), or kIdentifierToken.
inline constexpr int kIdentifierToken = -1;
struct TokenChange {
    int index = 0;
    std::string text;
};

// One line of the file. Lines end at '\n' (a CR before it is part of the
// line end); the last line may have no line end.
struct DocumentLine {
    std::uint64_t offset = 0;   // of its first byte
    std::uint32_t length = 0;   // its bytes, the line end included
    std::uint8_t endLength = 0; // 2 for CR LF, 1 for LF, 0 for none
    // As the reader takes the line. The line holding a Ctrl-Z byte and every
    // line after it are Comment: the reader never sees them.
    LineKind kind = LineKind::Comment;
    bool accepted = false;      // a data line the reader reads as a record
};

class HandlingDocument {
public:
    explicit HandlingDocument(std::string bytes);

    std::size_t lineCount() const { return lines_.size(); }
    const DocumentLine& at(std::size_t line) const { return lines_[line]; }
    // The line's bytes, its line end included.
    std::string_view line(std::size_t line) const;
    // The line's bytes without its line end.
    std::string_view content(std::size_t line) const;
    // "\r\n", "\n" or "" (the last line without one).
    std::string_view lineEnd(std::size_t line) const;
    // The line end most of the file's lines have: a new line takes it.
    std::string_view usualLineEnd() const { return crLfLines_ * 2 >= endedLines_ ? "\r\n" : "\n"; }

    // True for a standard, boat, bike or flying line, accepted or refused,
    // that the reader sees.
    bool isDataLine(std::size_t line) const;
    // A data line's identifier as it stands, accepted or refused (the first
    // token after an extra line's marker); "" for any other line.
    std::string_view identifier(std::size_t line) const;
    // The token of a data line's value `index` (0: the first after the
    // identifier) as the file writes it; "" when the line has no such token.
    std::string_view valueToken(std::size_t line, int index) const;

    // The line, its line end included, with the changed tokens in place and
    // every other byte as it was: for a tool that changes a few values of a
    // line and keeps the modder's spacing and number text of the rest. A
    // value the line has no token for (the last one, read from the line end
    // alone) is added at the end of the line's text, after a space. A new
    // identifier of another length takes or gives back spaces after it, so
    // the values stay where they stood when the spaces allow.
    std::string lineWithTokens(std::size_t line, std::vector<TokenChange> changes) const;

    // The record of an accepted line of that kind; false otherwise.
    bool readStandard(std::size_t line, HandlingRecord& record) const;
    bool readExtra(std::size_t line, ExtraRecord& record) const;

    const std::string& bytes() const { return bytes_; }

private:
    void addLine(std::size_t offset, std::size_t length, std::size_t endLength, bool afterCtrlZ);
    // The text the reader parses for the line: up to a NUL byte, or the
    // content and "\n".
    std::string readerText(std::size_t line) const;

    std::string bytes_;
    std::vector<DocumentLine> lines_;
    std::size_t crLfLines_ = 0;
    std::size_t endedLines_ = 0;
};

// Line edits of one document, made all at once by applyTo.
class DocumentEdits {
public:
    // `text` is the whole line, its line end included.
    void replace(std::size_t line, std::string text);
    // Before the document's line `line` (lineCount(): after the last);
    // lines inserted at one place keep the order they were inserted in.
    void insertBefore(std::size_t line, std::string text);
    void remove(std::size_t line);

    // Replaces a line with the writer's text for the record, keeping the
    // line's own line end.
    void replaceRecord(const HandlingDocument& document, std::size_t line, const HandlingRecord& record);
    void replaceRecord(const HandlingDocument& document, std::size_t line, ExtraKind kind, const ExtraRecord& extra);

    bool empty() const { return edits_.empty(); }
    // The document's bytes with the edits made; every other line as it was.
    // A line inserted after a last line that has no line end gives that
    // line the document's usual one.
    std::string applyTo(const HandlingDocument& document) const;

private:
    enum class Kind : std::uint8_t { Insert, Replace, Remove };
    struct Edit {
        std::size_t line;
        Kind kind;
        std::string text;
    };
    std::vector<Edit> edits_;
};
