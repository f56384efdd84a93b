// atomic_file.h - writing a whole file so that, at every moment, it holds
// either its old bytes or all of the new ones.
//
// This header names no system type: the handling library and the tools use
// it as standard C++. The work is done by one of two halves, chosen by the
// build: platform/posix/atomic_file.cpp and platform/windows/atomic_file.cpp.
//
// How a save goes:
//   1. The file (a symbolic link's target on POSIX) is checked: a folder, a
//      read-only file, a file another program holds open, or a path that
//      can't be opened for writing is refused before anything is written.
//   2. A new file is created beside it under a name no longer than the
//      file's own, so a path that fits the system's limit also fits the save.
//      It takes the bytes, the old file's permission bits, owner and group
//      (POSIX) or its hidden, system and archive attributes (Windows), and is
//      flushed to the disk and closed.
//   3. The new file takes the old one's place in one step (or, when not
//      replacing, only if no file has that name yet), and on POSIX the
//      folder is flushed so the change survives a power loss.
//   The file is written in place instead where every name of it must see
//   the new bytes (it has more than one hard link), where the folder doesn't
//   let us create the new file, or where the new file can't be given the old
//   one's owner and group or (Linux) its extended attributes and access
//   control lists. Its old bytes are then held in memory and, before the
//   first byte is overwritten, in a side file beside it (beforeSavePath),
//   written whole and flushed, where the folder lets us make one; the new
//   bytes are written, flushed and read back, the old ones are put back if
//   any of that fails, and the side file is removed once the file is whole.
//   So a kill at any moment leaves the old file, the new one, or the old
//   bytes in the side file. A save finds a side file left by one that did
//   not finish and writes nothing until a person has looked (the editor
//   tells at start).
#pragma once

#include <string>
#include <string_view>

enum class SaveStatus {
    Saved,          // the new bytes are in place; `warning` may hold a caveat
    CannotOpen,     // refused before anything was written: `refuser` says by what
    WriteFailed,    // writing, flushing or checking the new bytes failed; the
                    // file holds its old bytes (put back, when written in place)
    ReplaceFailed,  // the new file could not take the old one's place; the
                    // old file is as it was
    RestoreFailed,  // writing in place failed and the old bytes could not be
                    // put back: the file on disk is damaged
    AlreadyExists,  // asked not to replace: a file of that name exists and was
                    // left alone
};

// Which thing refused a save that ended with CannotOpen.
enum class Refuser {
    None,
    File,             // the file itself: a folder, no access, ...
    ReadOnlyFile,     // the file is marked read-only
    Folder,           // its folder: new files can't be made there (nor, for an
                      // existing file, could it be written in place)
    FileInUse,        // another program holds the file open (Windows)
    InterruptedSave,  // a save that did not finish left the side file
                      // `sideFile`, which holds the file as it was before it
};

// Why a save wrote the file in place instead of replacing it.
enum class InPlaceReason {
    None,
    HardLinks,              // the file has more than one name
    FolderRefusesNewFiles,  // its folder doesn't let us create a file
    OwnerNotKept,           // a new file could not be given its owner and group
    AttributesNotCopied,    // nor its extended attributes or access control lists
};

// The outcome of one save. A caller decides on `status` (or ok()); the
// other fields say more, mostly in words for a person.
struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    Refuser refuser = Refuser::None;
    std::string reason;    // the system's words for the failure; "" when saved
    int systemError = 0;   // the system's number for it: errno on POSIX,
                           // GetLastError() on Windows; 0 when there is none
    std::string path;      // the file saved, as the caller named it
    std::string leftover;  // a temporary file that could not be removed, "" for none
    std::string warning;   // for a save that succeeded with a caveat: one sentence
                           // for a person ("" when there is none)
    bool inPlace = false;  // the file was rewritten in place, not replaced
    InPlaceReason inPlaceReason = InPlaceReason::None;  // why, when inPlace
    bool oldCopyKept = false;  // in place: the old bytes were in the side file while it was written
    std::string sideFile;      // a side file that stays and holds the old bytes, "" for none

    bool ok() const { return status == SaveStatus::Saved; }
    // One or two sentences for a person: for a failure, which thing failed,
    // the system's reason, what became of the file and what to do; for a
    // success, "The file was saved." followed by the in-place note and the
    // warning, if any. The path is not repeated: callers show it on its own
    // line.
    std::string describe() const;
    // For a save written in place, one sentence that says so and why
    // ("It was written in place: it has more than one name (hard links),
    // and each of them sees the new contents."); "" otherwise.
    std::string inPlaceNote() const;
};

struct SaveOptions {
    // When false, an existing file is never replaced: the save ends with
    // AlreadyExists and nothing is written (a file that appears meanwhile
    // is not overwritten either).
    bool replace = true;
    // POSIX permission bits for the written file; -1 keeps the replaced
    // file's bits, or gives a new file 0666 less the umask. Unused on Windows.
    int mode = -1;
};

// Writes `bytes` as the whole content of the file at `path`, as described at
// the top of this header. On failure the file is as it was, and no temporary
// file is left but the one named in `leftover`.
SaveResult saveFileSafely(const std::string& path, std::string_view bytes, const SaveOptions& options = {});

// The side file that holds a file's old bytes while it is written in place:
// "<path>.before-save".
std::string beforeSavePath(const std::string& path);
// Whether the two paths name one file: the same file through both names,
// also through hard or symbolic links. False when either can't be looked up
// (a file that does not exist yet is no other file).
bool isSameFile(const std::string& first, const std::string& second);

// The words shared by both halves (atomic_file_common.cpp).
namespace atomic_file_detail {

// The folder part of `path` with its trailing separator, "" for a bare name.
// On Windows both '\\' and '/' separate, and a drive's "C:" is a folder.
std::string folderOf(const std::string& path);

// A name for a new file beside `path`: at most as long as the file's own
// name, never empty, and different for each `attempt` with high likelihood.
// `random` feeds the letters.
std::string temporaryNameFor(const std::string& path, unsigned long long random);

}  // namespace atomic_file_detail
