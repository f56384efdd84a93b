// windows1252.h - the Windows-1252 code page and UTF-8.
//
// The handling file's text is Windows-1252, one byte a character, as the
// game reads it; FLTK and spreadsheets speak UTF-8. This is the one table
// of the code page, used where text crosses to UTF-8 and back: the Linux
// layer's widgets and tarvek-cfg's tables. Standard C++ only, the same on
// every system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvek::windows1252 {

// The character a byte stands for. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters
// of the same number, as Windows converts them, so every byte survives the
// way to UTF-8 and back.
char32_t characterOf(unsigned char byte);

// The byte of a character; nothing for a character the code page lacks.
std::optional<unsigned char> byteOf(char32_t character);

// The UTF-8 form of Windows-1252 text: every byte one character.
std::string toUtf8(std::string_view text);

// The character of UTF-8 text at `at`, moving `at` past it; nothing, with
// `at` where it was, where no well-formed character starts (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point
// past U+10FFFF, a sequence cut short by the end).
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at);

}  // namespace tarvek::windows1252
