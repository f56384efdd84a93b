// json_text.h - text of the handling file in JSON, for every command's
// --json output.
#pragma once

#include <string>
#include <string_view>

// `text` as a JSON string, quotes included. Bytes of the file's single-byte
// text below 0x20 or above 0x7E are written as the code points of the same
// numbers ("\u00E9"), so every line is valid JSON whatever the file holds.
std::string jsonString(std::string_view text);
