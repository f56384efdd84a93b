#include "shown_text.h"

#include <cstdio>

namespace {

// The bytes with every control byte as \xHH.
std::string escaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", byte);
        shown += code;
    }
    return shown;
}

std::string lengthNote(std::string_view text) {
    return " (" + std::to_string(text.size()) + " characters)";
}

}  // namespace

std::string escapedText(std::string_view text) { return escaped(text); }

std::string shownText(std::string_view text) {
    if (text.size() <= kShownTextMax) return escaped(text);
    return escaped(text.substr(0, kShownTextMax)) + "..." + lengthNote(text);
}

std::string quotedForPerson(std::string_view text) {
    if (text.size() <= kShownTextMax) return "'" + escaped(text) + "'";
    return "'" + escaped(text.substr(0, kShownTextMax)) + "...'" + lengthNote(text);
}
