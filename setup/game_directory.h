// game_directory.h - the remembered game directory and the folder browser.
//
// The game directory is the game's installation directory in Windows form,
// at most 511 characters and a NUL in a buffer of kPathBufferSize bytes. It
// is remembered per user as the value "CorvaleDir" under "Software\Tarvek"
// in HKEY_CURRENT_USER: always 512 bytes of REG_BINARY, the text, its NUL,
// then zero bytes. It is the editor's only setting.
//
// Every function runs on the GUI thread and shows no message of its own.
#pragma once

#include "join_path.h"
#include "windows_api.h"

inline constexpr const char* kGameDirectoryValueName = "CorvaleDir";

// Writes `byteCount` bytes as a REG_BINARY value named `valueName` under the
// editor's key, creating the key when it is missing. True when written.
bool storeGameDirectory(const char* valueName, const void* bytes, DWORD byteCount);

// Reads the value named `valueName` of the editor's key into `buffer`, as it
// is and whatever its type. `byteCount` is the buffer's capacity on entry and
// the number of bytes read on return. False when the key or the value is
// missing or the value is longer than the capacity.
bool loadGameDirectory(const char* valueName, void* buffer, DWORD& byteCount);

// Lets the user choose a folder with the shell's folder browser ("Locate
// Corvale Directory"). True when a file-system folder was chosen: all of
// `directory` is then rewritten with its path, ending in exactly one
// backslash, and zero bytes after the NUL. False when cancelled or when an
// item outside the file system was chosen; `directory` is then unchanged.
bool browseForGameDirectory(char (&directory)[kPathBufferSize]);

// browseForGameDirectory, then, when a folder was chosen, remembers all 512
// bytes of `directory` for the next start. Returns what the browse returned:
// a choice that could not be remembered still counts for this run.
bool chooseGameDirectory(char (&directory)[kPathBufferSize]);

// Reads the remembered value into `directory` and checks that it is a text:
// a value shorter than the buffer without a NUL is ended after its last
// byte, and one that fills the buffer without a NUL is refused. False when
// nothing usable is remembered.
bool loadRememberedGameDirectory(char (&directory)[kPathBufferSize]);
