// handling_save.h - Save: writes the handling file and tells the user.
#pragma once

#include "file_io.h"
#include "handling_records.h"
#include "windows_api.h"

// Saves every record of `set` to `path` (Windows form) and reports the
// outcome in a message box owned by `owner`: "Unable to open handling file
// for writing" when the file can't be opened for writing, "Unable to save
// handling.cfg" when writing or replacing fails (the old file is then as it
// was), each followed by a blank line, the full path and what failed and
// why; and "Saved handling.cfg" once the new file is in place, followed by
// the save's caveat when it has one. True when saved; `written` is then the
// stamp of the file as written, taken before the box shows.
bool writeHandlingFile(const HandlingSet& set, const char* path, HWND owner, FileStamp& written);
