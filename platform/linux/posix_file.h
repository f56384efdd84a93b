// posix_file.h - the small POSIX file helpers the layer's file code shares.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace tarvek::layer {

// Writes all of `bytes` to `fd`, going on after a short write or an
// interrupted call; false on the first real failure (errno says why).
inline bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace tarvek::layer
