// textconv.cpp - `tarvek-cfg textconv FILE`: the file as git shows it, one
// line per vehicle value ("SKARVEL fMass 1200.0"), so every git command
// that shows a diff names the values that changed.
//
// Every line the editor reads as a vehicle is shown value by value; every
// other line (comments, blank lines, refused lines, text after a Ctrl-Z) is
// shown as the file has it. A file that is no handling file is thus shown
// line by line as text: git never stops on it.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "compare.h"
#include "file_io.h"
#include "format.h"
#include "line_cursor.h"
#include "reader.h"

namespace {

// What textconv writes, handed to the sink a block at a time.
class Output {
public:
    explicit Output(const ByteSink& sink) : sink_(sink) { text_.reserve(kBlock + 4096); }
    void add(std::string_view piece) {
        text_ += piece;
        if (text_.size() >= kBlock) flush();
    }
    // False once any block could not be written.
    bool flush() {
        if (!failed_ && !text_.empty() && !sink_(text_)) failed_ = true;
        text_.clear();
        return !failed_;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    const ByteSink& sink_;
    std::string text_;
    bool failed_ = false;
};

// "ID name value" for each value of an accepted data line; `kind` is ""
// for a standard line, "boat " etc. for an extra line.
void addValues(Output& out, std::string_view id, std::string_view kind, const DataLine& line) {
    std::string text;
    for (int i = 0; i < lineValueCount(line); ++i) {
        text.assign(id);
        text += ' ';
        text += kind;
        text += lineValueName(line, i);
        text += ' ';
        text += lineValueText(line, i);
        text += '\n';
        out.add(text);
    }
}

// Shows one piece: its values when the editor reads it as a data line,
// else its bytes. Returns false for a piece shown as it is.
bool addPiece(Output& out, const TextLine& piece) {
    LineKind kind = lineKindOf(piece.text);
    if (kind == LineKind::Standard) {
        LineCursor cursor(piece.text);
        HandlingRecord record;
        if (parseStandardLine(cursor, record) == 0) {
            addValues(out, identifierOf(record), "", dataLine(record));
            return true;
        }
    } else if (std::optional<ExtraKind> extra = extraKindOf(kind)) {
        LineCursor cursor(piece.text.substr(1));
        ExtraRecord record;
        if (parseExtraLine(cursor, record, *extra) == 0) {
            std::string kindWord = std::string(extraLineKind(*extra).name) + " ";
            addValues(out, identifierOf(record), kindWord, dataLine(*extra, record));
            return true;
        }
    }
    out.add(piece.piece);
    return false;
}

}  // namespace

int runTextconv(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("textconv takes one file, FILE");
    const std::string& path = args[0];
    FileRead read;
    std::FILE* stream = openFileForReading(path, read);
    if (stream == nullptr) {
        printError("cannot open '" + path + "': " + read.describe());
        return kExitError;
    }
    bool readFailed = false;
    int readError = 0;
    const bool written = writeStandardOutput("the text", [&](const ByteSink& sink) {
        Output out(sink);
        TextModeLines lines(stream);
        TextLine piece;
        while (lines.next(piece)) addPiece(out, piece);
        readError = errno;
        readFailed = lines.readFailed();
        // Text after a Ctrl-Z byte is no line of the editor's, but it is the file's.
        if (lines.endedAtCtrlZ()) {
            out.add("\x1A");
            out.add(lines.bytesAfterCtrlZ());
        }
        return out.flush();
    });
    std::fclose(stream);
    if (readFailed) {
        printError("cannot read '" + path + "': " + readStoppedEarly(readError).describe());
        return kExitError;
    }
    if (!written) return kExitError;
    return kExitClean;
}
