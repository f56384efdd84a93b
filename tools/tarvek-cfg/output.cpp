// output.cpp - what every command writes: standard output, the saved file,
// and the errors on standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "atomic_file.h"
#include "commands.h"
#include "file_io.h"

void printError(const std::string& message) { std::cerr << "tarvek-cfg: " << message << '\n'; }

// The write function hands its text to the sink block by block. Binary mode matters on Windows,
// where text mode would turn each CR LF into CR CR LF.
bool writeStandardOutput(std::string_view what, const std::function<bool(const ByteSink&)>& write) {
#ifdef _WIN32
    // Bytes as they are: the handling text already has its CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int error = 0;
    // Fewer bytes than asked for counts as failure. errno is saved at once, before a later library
    // call can change it.
    const ByteSink sink = [&error](std::string_view block) {
        if (std::fwrite(block.data(), 1, block.size(), stdout) == block.size()) return true;
        error = errno;
        return false;
    };
    bool written = write(sink);
    // stdout is buffered, so a full disk may show only here. The flush's errno is taken only when
    // the writing had succeeded, which keeps the cause of the first failure.
    if (std::fflush(stdout) != 0) {
        if (written) error = errno;
        written = false;
    }
    if (!written)
        printError("cannot write " + std::string(what) + " to standard output" +
                   (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    return written;
}

bool writeStandardOutput(std::string_view what, std::string_view bytes) {
    return writeStandardOutput(what, [bytes](const ByteSink& sink) { return sink(bytes); });
}

int writeHandlingOutput(const std::string& out, const HandlingSet& set) {
    if (out == "-") {
        const bool written =
            writeStandardOutput("the handling file", [&set](const ByteSink& sink) { return writeHandlingBytes(set, sink); });
        return written ? kExitClean : kExitError;
    }
    return reportSave(out, saveHandlingFile(out, set));
}

bool isOutputOption(const std::string& argument) { return argument == "-o" || argument == "--output"; }

bool takeOutput(const std::vector<std::string>& args, std::size_t& at, std::string& out, std::string& error) {
    // On success 'at' is left on the value, so the caller's own ++ moves past it; on failure 'out'
    // keeps what it had.
    if (at + 1 >= args.size()) {
        error = args[at] + " needs a file, OUT";
        return false;
    }
    out = args[++at];
    return true;
}

bool writesOver(const std::string& out, const std::string& input) {
    // Equal text settles it without asking the file system; isSameFile finds two spellings of one
    // file. "-" is standard output, never an input's own file.
    return out != "-" && (out == input || isSameFile(input, out));
}

int writeOutput(const std::string& out, std::string_view what, std::string_view bytes) {
    if (out == "-") return writeStandardOutput(what, bytes) ? kExitClean : kExitError;
    return reportSave(out, saveFileSafely(out, bytes));
}

// Turns a save's result into an exit status; only a failed save gives the error status.
int reportSave(const std::string& out, const SaveResult& result) {
    if (!result.ok()) {
        printError("'" + out + "': " + result.describe());
        return kExitError;
    }
    // Saved, but in place or with a caveat, which the modder should hear of;
    // the status stays clean.
    if (result.inPlace) printError("note: '" + out + "': " + result.inPlaceNote());
    if (!result.warning.empty()) printError("warning: '" + out + "': " + result.warning);
    return kExitClean;
}
