// text_encoding.cpp - Windows-1252 <-> UTF-8.
#include "text_encoding.h"

#include "windows1252.h"

namespace tarvek::layer {

std::string utf8FromCp1252(std::string_view text) { return windows1252::toUtf8(text); }

std::string cp1252FromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<char32_t> character = windows1252::nextUtf8(text, pos);
        if (!character) ++pos;  // one '?' for each byte of a malformed sequence
        out += static_cast<char>(character ? windows1252::byteOf(*character).value_or('?') : '?');
    }
    return out;
}

}  // namespace tarvek::layer
