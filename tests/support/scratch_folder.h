// scratch_folder.h - what the test programs share: a temporary folder per
// test, environment variables set for one test, and whole files read and
// written in one go.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

// A fresh folder under the system's temporary folder, named `prefix` and a
// unique ending, removed with all it holds (read-only parts included) at the
// end of the scope. Throws when the folder can't be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "tarvek-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A file's bytes, "" when it can't be read.
std::string readBytes(const std::filesystem::path& path);

// Writes `bytes` as the whole file with permission bits `mode`; throws when
// the file can't be written.
void writeBytes(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0644);

// The names of everything below `folder`, relative to it ("a", "a/b", ...).
std::set<std::string> treeOf(const std::filesystem::path& folder);
