// file_status.cpp (Windows) - what stands at a path, through the ANSI calls.
#include "file_status.h"

#include <windows.h>

namespace {

// The system's words for GetLastError's code, without the trailing line end
// and full stop.
std::string words(DWORD error) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.' ||
                          text[length - 1] == ' ')) {
        --length;
    }
    if (length == 0) return "Windows error " + std::to_string(error);
    return std::string(text, length);
}

long long ticksOf(const FILETIME& time) {
    return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The number of names of the file at `path`; 0 when it can't be asked. No
// access is asked for, so a program holding the file open does not stop it.
unsigned long linkCount(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    return known ? information.nNumberOfLinks : 0;
}

}  // namespace

PathStatus pathStatus(const std::string& path) {
    PathStatus status;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return status;
        status.kind = PathKind::Unknown;
        status.systemError = static_cast<int>(error);
        status.reason = words(error);
        return status;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.kind = PathKind::Folder;
        return status;
    }
    status.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) ? PathKind::Other : PathKind::File;
    status.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.modified = ticksOf(data.ftLastWriteTime);
    status.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.links = linkCount(path);
    return status;
}
