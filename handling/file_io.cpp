#include "file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "writer.h"

// [SECTION] Reading
// [SECTION] Saving

namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Reading
// ---------------------------------------------------------------------------

void reserveFileSize(const std::string& path, std::string& bytes) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size < bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
}

bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = systemReason(errno);
        return false;
    }
    bytes.clear();
    reserveFileSize(path, bytes);
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) reason = systemReason(error);
    return !failed;
}

std::string toCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        out.append(text.data() + start, end - start);
        out += "\r\n";
        start = end + 1;
    }
    out.append(text.data() + start, text.size() - start);
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Saving
// ---------------------------------------------------------------------------

SaveResult saveHandlingFile(const std::string& path, const HandlingSet& set) {
    return saveFileSafely(path, handlingFileBytes(set));
}
