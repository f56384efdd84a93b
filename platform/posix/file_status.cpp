// file_status.cpp (POSIX) - what stands at a path, through stat().
#include "file_status.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

PathStatus pathStatus(const std::string& path) {
    PathStatus status;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return status;
        status.kind = PathKind::Unknown;
        status.systemError = error;
        status.reason = std::strerror(error);
        return status;
    }
    status.kind = S_ISREG(info.st_mode) ? PathKind::File : S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
    status.size = static_cast<std::uintmax_t>(info.st_size);
    status.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    status.links = static_cast<unsigned long>(info.st_nlink);
    status.readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return status;
}
