// text_encoding.h - Windows-1252 <-> UTF-8 at the edge to FLTK.
//
// Text inside the program is single-byte Windows-1252, as on Windows. FLTK
// draws and reads UTF-8, so the layer converts where a text is handed to a
// widget or read back from one, and nowhere else. File paths are bytes and
// are never converted.
#pragma once

#include <string>
#include <string_view>

namespace tarvek::layer {

// The UTF-8 form of a Windows-1252 text. Every byte maps to one character;
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same number, as Windows maps
// them, so every text survives the round trip.
std::string utf8FromCp1252(std::string_view text);

// The Windows-1252 form of a UTF-8 text. A character the code page does not
// have, and every byte of a malformed sequence, becomes '?'.
std::string cp1252FromUtf8(std::string_view text);

}  // namespace tarvek::layer
