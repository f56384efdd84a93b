// shown_text.h - text from a handling file as a message shows it.
//
// Every message of the editor and of tarvek-cfg that quotes an identifier,
// a token or a comment of the file goes through here, so a damaged file
// can neither put terminal controls into a report nor flood it: a control
// byte is shown as \xHH, and text longer than 40 characters is cut to its
// first 40 with its length after it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Characters of a file's text a message shows before it cuts the rest.
inline constexpr std::size_t kShownTextMax = 40;

// "SKARVEL", "A\x07B", "QQQQ...QQQQ... (478 characters)".
std::string shownText(std::string_view text);

// Every control byte as \xHH, nothing cut: for a message's own text made
// of parts already shown (a conflict marker's description).
std::string escapedText(std::string_view text);

// The same in single quotes: "'SKARVEL'", "'QQQQ...QQQQ...' (478 characters)".
std::string quotedForPerson(std::string_view text);
