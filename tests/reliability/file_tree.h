// file_tree.h - snapshots of everything in a scratch folder, so a
// reliability test can say "nothing changed but this file".
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "scratch_folder.h"

namespace fs = std::filesystem;

// Gives `folder` and everything in it to the user that the children run as,
// when the tests run as the superuser; a no-op otherwise.
void handToChildUser(const fs::path& folder);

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

// The permission bits a newly created file gets under this process's umask.
unsigned newFileMode();
