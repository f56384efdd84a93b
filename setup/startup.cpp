#include "startup.h"

#include "file_status.h"
#include "game_directory.h"
#include "reader.h"

namespace {

constexpr const char* kHandlingFile = "data\\handling.cfg";
constexpr const char* kBackupFile = "data\\handling.cfg.original";

// Joins HandlingPath and BackupPath of `current` from its GameDirectory.
// False, with both paths empty, when either would not fit in its buffer.
bool deriveHandlingPaths(Session& current) {
    // The lone backslash lets a directory without a trailing separator work;
    // after one that has it, the joiner collapses the two.
    if (joinPath(current.HandlingPath, sizeof current.HandlingPath,
                 {current.GameDirectory, "\\", kHandlingFile}) &&
        joinPath(current.BackupPath, sizeof current.BackupPath,
                 {current.GameDirectory, "\\", kBackupFile}))
        return true;
    current.HandlingPath[0] = '\0';
    current.BackupPath[0] = '\0';
    return false;
}

// A remembered directory whose paths fit, or else one chosen now.
bool obtainGameDirectory(Session& current) {
    if (loadRememberedGameDirectory(current.GameDirectory) && deriveHandlingPaths(current))
        return true;
    return chooseGameDirectory(current.GameDirectory) && deriveHandlingPaths(current);
}

// Something may stand at the path: a path the system can't tell about
// counts as taken, never as free.
bool pathExists(const char* windowsPath) {
    return pathStatus(hostFilePath(windowsPath)).kind != PathKind::Missing;
}

bool isRegularFile(const char* windowsPath) {
    return pathStatus(hostFilePath(windowsPath)).kind == PathKind::File;
}

// Copies the handling file to the backup when there is none yet, and says
// why not when a handling file to copy was there and no backup was made.
void makeBackup(Session& current) {
    const bool backupExisted = pathStatus(hostFilePath(current.BackupPath)).exists();
    // Fails when a backup exists, so the backup keeps the file as it was on
    // the first start on this directory.
    if (CopyFileA(current.HandlingPath, current.BackupPath, TRUE)) return;
    const DWORD error = GetLastError();
    if (backupExisted || error == static_cast<DWORD>(ERROR_FILE_EXISTS) || !isRegularFile(current.HandlingPath))
        return;
    current.backupFailure = describeSystemError(error);
}

void refuseToRun(HWND window) {
    MessageBoxA(window, "Can't run without Corvale directory", "Error",
                MB_OK | MB_ICONINFORMATION);
    EndDialog(window, 1);
}

}  // namespace

Session& session() {
    static Session current;
    return current;
}

bool prepareHandlingFiles(HWND window) {
    Session& current = session();
    current = Session{};
    if (!obtainGameDirectory(current)) {
        refuseToRun(window);
        return false;
    }
    current.handlingFileExisted = pathExists(current.HandlingPath);
    makeBackup(current);  // always before the read
    // An unreadable file leaves the set empty; the window then shows no vehicle.
    current.load = loadHandlingFile(hostFilePath(current.HandlingPath), current.handlingSet);
    return true;
}

std::string describeSystemError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return "the file was not found";
    case ERROR_PATH_NOT_FOUND: return "the folder was not found";
    case ERROR_ACCESS_DENIED: return "access was denied";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_WRITE_FAULT: return "writing failed";
    case ERROR_READ_FAULT: return "reading failed";
    case ERROR_SHARING_VIOLATION: return "another program has the file open";
    case ERROR_FILE_EXISTS: return "a file of that name exists";
    case ERROR_DISK_FULL: return "the disk is full";
    default: return "system error " + std::to_string(error);
    }
}
