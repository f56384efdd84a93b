// tool_run.h - runs the built tarvek-cfg in tests: scratch folders, the
// program's output and exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tool_test {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path);
void writeBytes(const fs::path& path, const std::string& bytes);
std::vector<std::string> linesOf(const std::string& text);

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ToolRun {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Starts tarvek-cfg with `args`, its standard output and error going to the
// two files, and returns its exit status (-1 when it did not exit normally).
int spawnTool(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath);

// Runs tarvek-cfg with `args` and returns what it printed.
ToolRun runTool(const std::vector<std::string>& args);

}  // namespace tool_test
