// normalize.cpp - `tarvek-cfg normalize IN OUT`: the editor's load and Save
// without the window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "commands.h"
#include "file_io.h"
#include "large_block_memory.h"
#include "load_account.h"
#include "loaded_file.h"
#include "reader.h"
#include "writer.h"

namespace {

// Standard output takes the bytes as they are (no LF to CR LF translation
// on Windows, where the text already has CR LF), a block at a time as they
// are made.
bool writeStandardOutput(const HandlingSet& set) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    bool written = writeHandlingBytes(set, [](std::string_view block) {
        return std::fwrite(block.data(), 1, block.size(), stdout) == block.size();
    });
    return std::fflush(stdout) == 0 && written;
}

int writeOutput(const std::string& out, const HandlingSet& set) {
    if (out == "-") {
        if (writeStandardOutput(set)) return kExitClean;
        printError(std::string("cannot write to standard output: ") + std::strerror(errno));
        return kExitError;
    }
    // The bytes saveHandlingFile writes for the editor: the text with CR LF.
    SaveResult result = saveFileSafely(out, handlingFileBytes(set));
    if (result.ok()) {
        // Saved, but with a caveat the user should hear of (exit stays 0),
        // or in place, which a modder should know of too.
        if (result.inPlace) printError("note: '" + out + "': " + result.inPlaceNote());
        if (!result.warning.empty()) printError("warning: '" + out + "': " + result.warning);
        return kExitClean;
    }
    printError("'" + out + "': " + result.describe());
    return kExitError;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "6 lines of IN were left out (line 1 first) and 2 values written
// differently, as read (line 9 first)"; with `done` false, "would be".
std::string lossText(const std::string& in, const LoadAccount& account, bool done) {
    const auto verb = [done](std::size_t count) { return done ? (count == 1 ? " was" : " were") : " would be"; };
    std::string text;
    const std::size_t lines = account.lineCount();
    if (lines > 0)
        text = counted(lines, "line", "lines") + " of " + in + verb(lines) + " left out (line " +
               std::to_string(account.entries.front().at.line) + " first)";
    const std::size_t values = account.values.size();
    if (values == 0) return text;
    text += lines > 0 ? " and " + counted(values, "value", "values")
                      : counted(values, "value", "values") + " of " + in + verb(values);
    return text + " written differently, as read (line " + std::to_string(account.values.front().at.line) +
           " first)";
}

// normalize's own options before IN and OUT: only --force.
struct NormalizeArgs {
    std::vector<std::string> files;
    bool force = false;
};

NormalizeArgs parseNormalizeArgs(const std::vector<std::string>& args) {
    NormalizeArgs parsed;
    for (const std::string& arg : args) {
        if (arg == "--force") parsed.force = true;
        else parsed.files.push_back(arg);
    }
    return parsed;
}

}  // namespace

int runNormalize(const std::vector<std::string>& args) {
    const NormalizeArgs parsed = parseNormalizeArgs(args);
    if (parsed.files.size() != 2) return usageError("normalize takes two files, IN and OUT");
    const std::string& in = parsed.files[0];
    const std::string& out = parsed.files[1];
    HandlingSet set(largeBlockMemory());
    LoadAccount account;
    std::string error;
    if (!readHandlingPath(in, set, account, {}, error)) {
        printError(error);
        return kExitError;
    }
    // Into another file the loss is told after the fact; over IN itself the
    // modder's only copy of that text would go, so only --force writes it.
    if (!account.empty() && !parsed.force && out != "-" && isSameFile(in, out)) {
        printError("normalize: OUT is IN itself, and " + lossText(in, account, false) +
                   "; nothing was written. tarvek-cfg check " + in +
                   " lists them; normalize --force writes anyway");
        return kExitDropped;
    }
    const int written = writeOutput(out, set);
    if (written != kExitClean || account.empty()) return written;
    // OUT is written all the same: normalizing is asking for the Save's text.
    printError("normalize: " + lossText(in, account, true) + "; tarvek-cfg check " + in + " lists them");
    return kExitDropped;
}
