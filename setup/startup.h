// startup.h - the editor's data from start-up to exit.
//
// When the editor window is created, its dialog procedure calls
// prepareHandlingFiles once, before it fills any control. That obtains the
// game directory (remembered, or chosen with the folder browser), derives
// the two file paths, makes the one-time backup of the handling file and
// loads it into the session's HandlingSet. The editor then works on
// session().handlingSet and saves to session().HandlingPath.
#pragma once

#include <string>

#include "file_io.h"
#include "handling_records.h"
#include "join_path.h"
#include "large_block_memory.h"
#include "windows_api.h"

// Everything start-up derives, alive until the program ends. Paths are in
// Windows form; hostFilePath() turns them into host paths.
struct Session {
    char GameDirectory[kPathBufferSize] = {};
    // <GameDirectory>\data\handling.cfg: loaded at start, written by Save.
    char HandlingPath[kPathBufferSize] = {};
    // <GameDirectory>\data\handling.cfg.original: serves only the backup
    // copy at start-up.
    char BackupPath[kPathBufferSize] = {};
    HandlingSet handlingSet{largeBlockMemory()};

    // How the start-up read of the handling file went, what it left out and
    // what the file was. A good Save makes it "read whole, nothing left out,
    // the file as saved".
    HandlingLoad load;
    // Something stood at HandlingPath at start-up, read or not.
    bool handlingFileExisted = false;
    // Why the one-time backup could not be made on this start; "" when it
    // was made, already existed, or there was no handling file to copy.
    std::string backupFailure;
    // The copy of the handling file's old bytes that a save stopped part
    // way left beside it (host form); "" for none. While it is there no
    // backup is made, and Save writes nothing.
    std::string interruptedSave;
};

// The program's one session.
Session& session();

// Prepares the session for the editor window `window`, which owns the error
// message and is ended on failure. The session starts afresh.
//
// True: a game directory was obtained (remembered, or chosen now and then
// remembered), the backup was copied from the handling file when none
// existed, and the handling file was read into the set, which stays empty
// when the file cannot be read. A remembered directory too long for the
// derived paths counts as not remembered: a "Warning" box says so before
// the folder browser opens. Nothing else is shown: `load`,
// `handlingFileExisted`, `backupFailure` and `interruptedSave` say what the
// editor tells once its window is on screen.
//
// False: no directory was remembered and none was chosen. The message "Can't
// run without Corvale directory" has been shown, the dialog has been ended
// with result 1, and no file has been touched.
bool prepareHandlingFiles(HWND window);

// Whether the game directory `gameDirectory` (Windows form) holds a `data`
// folder, as the game's own folder does. One the system can't tell about
// counts as holding one.
bool holdsDataFolder(const char* gameDirectory);

// The words of the box that says `gameDirectory` holds no `data` folder.
std::string noDataFolderText(const char* gameDirectory);

// Words for a system error code of a failed file operation ("no permission",
// "the disk is full", ...), the same on every system.
std::string describeSystemError(DWORD error);
