// file_tree.h - scratch folders for the reliability tests and snapshots of
// everything in them, so a test can say "nothing changed but this file".
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with all it
// holds (read-only parts included) when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& relative) const { return path_ / relative; }

    // Gives the folder and everything in it to the user that the children
    // run as, when the tests run as the superuser; a no-op otherwise.
    void handToChildUser() const;

private:
    fs::path path_;
};

// One entry of a folder tree as a test compares it.
struct TreeEntry {
    char type = '?';      // 'f' file, 'd' folder, 'l' symbolic link
    unsigned mode = 0;    // permission bits (not for links)
    std::string content;  // a file's bytes or a link's target text
    bool operator==(const TreeEntry&) const = default;
};

// Every entry below a folder (hidden ones included), by relative path.
// Without contents, a file's content is its size and modification time,
// which is enough to see that a large input was left alone.
using TreeSnapshot = std::map<std::string, TreeEntry>;
enum class Contents { Bytes, SizeAndTime };
TreeSnapshot snapshotOf(const fs::path& root, Contents contents = Contents::Bytes);

// What differs between two snapshots, one line per path, "" when equal;
// contents are summarised by size so a failure message stays short.
std::string differences(const TreeSnapshot& expected, const TreeSnapshot& actual);

std::string readBytes(const fs::path& path);
void writeBytes(const fs::path& path, const std::string& bytes, unsigned mode = 0644);

// The permission bits a newly created file gets under this process's umask.
unsigned newFileMode();
