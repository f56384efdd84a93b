#include "startup.h"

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
    // Fails when a backup exists, so the backup keeps the file as it was on
    // the first start on this directory. Always before the read. A missing
    // handling file or a failed copy is passed over in silence.
    CopyFileA(current.HandlingPath, current.BackupPath, TRUE);
    // An unreadable file leaves the set empty; the window then shows no vehicle.
    readHandlingFile(hostFilePath(current.HandlingPath), current.handlingSet);
    return true;
}
