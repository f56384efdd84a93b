// join_path.h - builds every path of the editor from its pieces.
//
// Paths are held in Windows form: single-byte text whose separators are
// backslashes. The layer turns them into host paths where it opens a file
// (hostFilePath in platform/windows_api.h).
#pragma once

#include <cstddef>
#include <initializer_list>

// The size of every path buffer of the editor: at most 511 characters and a NUL.
inline constexpr std::size_t kPathBufferSize = 512;

// Joins the NUL-terminated `pieces`, in order, into `out` (of `outSize`
// bytes, at least 1). Every '/' and '\' is a separator, and every run of
// consecutive separators becomes one backslash, also when the run ends one
// piece and goes on at the start of a later one; an empty piece writes
// nothing, and no pieces give the empty text.
//
// Never writes past `outSize`. Returns true when the whole result and its NUL
// fit; otherwise `out` holds the empty text and the result is false, so a
// path cut short is never used by mistake.
bool joinPath(char* out, std::size_t outSize, std::initializer_list<const char*> pieces);
