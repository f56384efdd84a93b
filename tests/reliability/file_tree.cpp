#include "file_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "child_process.h"

void handToChildUser(const fs::path& folder) {
    if (geteuid() != 0) return;
    auto give = [](const fs::path& p) {
        if (lchown(p.c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0) {
            throw std::runtime_error("lchown failed for " + p.string());
        }
    };
    give(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) give(entry.path());
}

TreeSnapshot snapshotOf(const fs::path& root, Contents contents) {
    TreeSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        TreeEntry item;
        item.mode = info.st_mode & 07777;
        if (S_ISLNK(info.st_mode)) {
            item.type = 'l';
            item.mode = 0;
            item.content = fs::read_symlink(entry.path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            item.type = 'd';
        } else {
            item.type = 'f';
            item.content = contents == Contents::Bytes
                               ? readBytes(entry.path())
                               : std::to_string(info.st_size) + " bytes, modified " +
                                     std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
        snapshot[entry.path().lexically_relative(root).string()] = item;
    }
    return snapshot;
}

namespace {

std::string shown(const TreeEntry* entry) {
    if (entry == nullptr) return "(absent)";
    std::ostringstream text;
    text << entry->type << " mode " << std::oct << entry->mode << std::dec;
    if (entry->type == 'l') text << " -> " << entry->content;
    if (entry->type == 'f') text << ", " << entry->content.size() << " bytes";
    return text.str();
}

}  // namespace

std::string differences(const TreeSnapshot& expected, const TreeSnapshot& actual) {
    std::string text;
    auto note = [&text](const std::string& path, const TreeEntry* want, const TreeEntry* got) {
        text += path + ": expected " + shown(want) + ", found " + shown(got);
        if (want != nullptr && got != nullptr && want->type == got->type && want->content != got->content) {
            text += " (content differs)";
        }
        text += "\n";
    };
    for (const auto& [path, want] : expected) {
        auto found = actual.find(path);
        if (found == actual.end()) note(path, &want, nullptr);
        else if (!(found->second == want)) note(path, &want, &found->second);
    }
    for (const auto& [path, got] : actual) {
        if (!expected.contains(path)) note(path, nullptr, &got);
    }
    return text;
}

unsigned newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
