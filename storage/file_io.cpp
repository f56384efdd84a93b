#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "file_status.h"
#include "reader.h"
#include "writer.h"

// [SECTION] Reading
// [SECTION] Saving
// [SECTION] Handling files

namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Reading
// ---------------------------------------------------------------------------

void reserveFileSize(const std::string& path, std::string& bytes) {
    const PathStatus status = pathStatus(path);
    if (status.kind == PathKind::File && status.size < bytes.max_size())
        bytes.reserve(static_cast<std::size_t>(status.size));
}

namespace {

FileRead readFailure(ReadStatus status, std::string reason) { return {status, std::move(reason)}; }

// Why a file that exists could not be opened, in the system's words.
FileRead openFailure(const std::string& path, int error) {
    if (pathStatus(path).kind == PathKind::Folder) return readFailure(ReadStatus::IsFolder, "is a folder");
    if (error == ENOENT) return readFailure(ReadStatus::Missing, systemReason(error));
    if (error != EACCES && error != EPERM) return readFailure(ReadStatus::OpenFailed, systemReason(error));
#ifdef _WIN32
    // The C library says "Permission denied" also when another program holds
    // the file open without sharing it, which is the usual case here.
    return readFailure(ReadStatus::NoPermission,
                       systemReason(error) + "; another program may have it open");
#else
    return readFailure(ReadStatus::NoPermission, systemReason(error));
#endif
}

std::uint64_t rotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

// Spreads every bit of `value` over all 64 (the finish of SplitMix64).
std::uint64_t avalanche(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// A 64-bit hash of the bytes, to tell a changed file from the one read; it
// is never stored. The bytes go in 8 at a time over four independent lanes,
// so the multiplications overlap (the README's benchmarks give its time; it
// runs at every start of the editor and twice at every Save). Each step is
// a bijection of the word for a given lane, so any one changed word changes
// its lane.
std::uint64_t hashOf(std::string_view bytes) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t lanes[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                              0x082EFA98EC4E6C89ull};
    auto mix = [](std::uint64_t lane, std::uint64_t word) {
        return rotateLeft(lane ^ (word * kMultiplier), 29) * 0xBF58476D1CE4E5B9ull;
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 32; p += 32, left -= 32) {
        for (int i = 0; i < 4; ++i) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + 8 * i, 8);
            lanes[i] = mix(lanes[i], word);
        }
    }
    // The last 0 to 31 bytes, a word at a time into the first lane, the
    // final part word zero-filled; the length tells "a" from "a\0".
    while (left > 0) {
        const std::size_t take = std::min<std::size_t>(left, 8);
        std::uint64_t word = 0;
        std::memcpy(&word, p, take);
        lanes[0] = mix(lanes[0], word);
        p += take;
        left -= take;
    }
    std::uint64_t hash = avalanche(bytes.size());
    for (std::uint64_t lane : lanes) hash = avalanche(hash ^ lane) + kMultiplier;
    return hash;
}

}  // namespace

std::string FileRead::describe() const {
    if (status == ReadStatus::StoppedEarly) return "reading stopped part way: " + reason;
    return reason;
}

std::FILE* openFileForReading(const std::string& path, FileRead& read) {
    read = {};
    // A folder opens for reading on some systems and then fails to read.
    if (pathStatus(path).kind == PathKind::Folder) {
        read = readFailure(ReadStatus::IsFolder, "is a folder");
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) read = openFailure(path, errno);
    return file;
}

FileRead readStoppedEarly(int error) { return readFailure(ReadStatus::StoppedEarly, systemReason(error)); }

FileRead readFileContent(const std::string& path, std::string& bytes) {
    bytes.clear();
    FileRead opened;
    std::FILE* file = openFileForReading(path, opened);
    if (file == nullptr) return opened;
    reserveFileSize(path, bytes);
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) return readFailure(ReadStatus::StoppedEarly, systemReason(error));
    return {};
}

bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
    FileRead read = readFileContent(path, bytes);
    if (!read.whole()) reason = read.describe();
    return read.whole();
}

FileStamp stampOfFile(const std::string& path, std::string_view bytes) {
    FileStamp stamp;
    const PathStatus status = pathStatus(path);
    if (status.kind == PathKind::Unknown) {
        stamp.unknown = status.reason;
        return stamp;
    }
    if (!status.exists()) return stamp;
    stamp.exists = true;
    stamp.size = status.size;
    stamp.modified = status.modified;
    stamp.hash = hashOf(bytes);
    return stamp;
}

FileChange fileChangeSince(const std::string& path, const FileStamp& stamp) {
    const PathStatus before = pathStatus(path);
    if (before.kind == PathKind::Unknown) return {FileChange::Unknown, before.reason};
    // A file that has gone is not "changed": nothing of it could be replaced;
    // nor is a folder that stands there now, which a save refuses.
    if (!before.exists() || before.kind == PathKind::Folder) return {};
    if (!stamp.unknown.empty()) return {FileChange::Unknown, stamp.unknown};
    if (!stamp.exists || before.kind != PathKind::File) return {FileChange::Changed, ""};
    if (before.size != stamp.size || before.modified != stamp.modified) return {FileChange::Changed, ""};
    std::string bytes;
    const FileRead read = readFileContent(path, bytes);
    if (read.status == ReadStatus::Missing) return {};
    if (!read.whole()) return {FileChange::Unknown, read.describe()};
    const FileStamp now = stampOfFile(path, bytes);
    if (!now.unknown.empty()) return {FileChange::Unknown, now.unknown};
    if (!now.exists) return {};
    if (now.size != stamp.size || now.modified != stamp.modified || now.hash != stamp.hash)
        return {FileChange::Changed, ""};
    return {};
}

std::string interruptedSaveCopy(const std::string& path) {
    const std::string side = beforeSavePath(path);
    // One the system can't tell about counts: a save would refuse it too.
    return pathStatus(side).kind == PathKind::Missing ? "" : side;
}

// ---------------------------------------------------------------------------
// [SECTION] Saving
// ---------------------------------------------------------------------------

SaveResult saveHandlingFile(const std::string& path, const HandlingSet& set, FileStamp* written) {
    const std::string bytes = handlingFileBytes(set);
    SaveResult result = saveFileSafely(path, bytes);
    if (written != nullptr && result.ok()) *written = stampOfFile(path, bytes);
    return result;
}

// ---------------------------------------------------------------------------
// [SECTION] Handling files
// ---------------------------------------------------------------------------

bool readHandlingFile(const std::string& path, HandlingSet& set) {
    std::string bytes;
    // A read error part way keeps what came before it, as reading line by
    // line would; loadHandlingFile tells the two apart.
    if (!readFileContent(path, bytes).opened()) return false;
    readHandlingText(std::move(bytes), set);
    return true;
}

HandlingLoad loadHandlingFile(const std::string& path, HandlingSet& set) {
    HandlingLoad load;
    std::string bytes;
    load.read = readFileContent(path, bytes);
    if (!load.read.opened()) return load;
    load.stamp = stampOfFile(path, bytes);
    load.account = readHandlingTextAccounted(std::move(bytes), set);
    return load;
}
