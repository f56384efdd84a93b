// normalize.cpp - `tarvek-cfg normalize IN OUT`: the editor's load and Save
// without the window.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "large_block_memory.h"
#include "load_account.h"
#include "loaded_file.h"

namespace {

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
    if (!account.empty() && !parsed.force && writesOver(out, in)) {
        printError("normalize: OUT is IN itself, and " + lossText(in, account, false) +
                   "; nothing was written. tarvek-cfg check " + in +
                   " lists them; normalize --force writes anyway");
        return kExitDropped;
    }
    const int written = writeHandlingOutput(out, set);
    if (written != kExitClean || account.empty()) return written;
    // OUT is written all the same: normalizing is asking for the Save's text.
    printError("normalize: " + lossText(in, account, true) + "; tarvek-cfg check " + in + " lists them");
    return kExitDropped;
}
