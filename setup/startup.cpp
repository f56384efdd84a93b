#include "startup.h"

#include "file_io.h"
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

// A remembered directory whose paths fit, or else one chosen now. One too
// long to use is said before the browser opens.
bool obtainGameDirectory(HWND window, Session& current) {
    if (loadRememberedGameDirectory(current.GameDirectory)) {
        if (deriveHandlingPaths(current)) return true;
        const std::string text = "The remembered Corvale directory is too long to use:\n" +
                                 hostFilePath(current.GameDirectory) +
                                 "\nThe path of its handling file would be longer than " +
                                 std::to_string(kPathBufferSize - 1) +
                                 " characters. Choose the game's folder in the next window.";
        MessageBoxA(window, text.c_str(), "Warning", MB_OK | MB_ICONWARNING);
        current.GameDirectory[0] = '\0';
    }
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
    if (!obtainGameDirectory(window, current)) {
        refuseToRun(window);
        return false;
    }
    current.handlingFileExisted = pathExists(current.HandlingPath);
    current.interruptedSave = interruptedSaveCopy(hostFilePath(current.HandlingPath));
    // A file a save left part-written is no original: the backup waits for
    // a start without the copy.
    if (current.interruptedSave.empty()) makeBackup(current);  // always before the read
    // An unreadable file leaves the set empty; the window then shows no vehicle.
    current.load = loadHandlingFile(hostFilePath(current.HandlingPath), current.handlingSet);
    return true;
}

bool holdsDataFolder(const char* gameDirectory) {
    char data[kPathBufferSize] = {};
    if (!joinPath(data, sizeof data, {gameDirectory, "\\data"})) return true;
    const PathKind kind = pathStatus(hostFilePath(data)).kind;
    return kind == PathKind::Folder || kind == PathKind::Unknown;
}

std::string noDataFolderText(const char* gameDirectory) {
    return "There is no data folder in\n" + hostFilePath(gameDirectory) +
           "\nso it is not the game's folder. Choose the game's folder with Config > Set Corvale Directory.";
}

// The same words as the reader and the save use for the same reasons.
std::string describeSystemError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return "No such file or directory";
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    case ERROR_WRITE_FAULT: return "writing failed";
    case ERROR_READ_FAULT: return "reading failed";
    case ERROR_SHARING_VIOLATION: return "another program has the file open";
    case ERROR_FILE_EXISTS: return "a file of that name exists";
    case ERROR_DISK_FULL: return "the disk is full";
    default: return "system error " + std::to_string(error);
    }
}
