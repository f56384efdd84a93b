// handling_lines.h - lines of a handling file for the tool tests, built
// from ordinary values with a few replaced.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tool_test {

// Positions of the values of a standard line after the identifier.
constexpr int kMass = 1;
constexpr int kMaxVelocity = 13;
constexpr int kFlags = 30;

// A standard line: `id` and 32 ordinary values, some replaced by position.
inline std::string vehicle(const std::string& id, const std::map<int, std::string>& values = {}) {
    const std::vector<std::string> plain = {
        "1500.0", "2.00",  "4.50", "1.40",  "0.00", "0.00",  "-0.20", "75",   "1.00", "0.80",  "0.50",
        "4",      "160.00", "20.00", "R",   "P",    "8.00",  "0.50",  "0",    "30.00", "1.20", "0.10",
        "0.25",   "0.60",  "20000", "0.30", "-0.15", "0.50", "0.00",  "180",  "0",    "1"};
    std::string line = id;
    for (int i = 1; i <= 32; ++i) {
        auto replaced = values.find(i);
        line += (i == 1 ? " " : "\t") + (replaced != values.end() ? replaced->second : plain[i - 1]);
    }
    return line;
}

// A boat line: `id` and 14 values, the first one given.
inline std::string boat(const std::string& id, const std::string& thrustY = "0.650") {
    return "% " + id + " " + thrustY + " 0.300 0.100 0.200 0.400 0.500 1.000 0.010 0.020 0.030 0.040 0.050 0.060 1.500";
}

// A flying line: `id` and 18 values, the 16th and 18th (both SpeedRes.z in
// the file's comments) given.
inline std::string flying(const std::string& id, const std::string& speedResQ = "0.5", const std::string& speedResS = "0.5") {
    return "$ " + id + " 0.3 0.1 -0.01 0.002 0.01 0.004 0.05 0.007 0.04 0.002 0.05 0.9 0.9 0.9 0.9 " + speedResQ +
           " 0.9 " + speedResS;
}

// Each line with CR LF, or as it is when it ends in "\n".
inline std::string bytesOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += !line.empty() && line.back() == '\n' ? line : line + "\r\n";
    return text;
}

}  // namespace tool_test
