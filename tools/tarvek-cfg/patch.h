// patch.h - a patch: what changed from one handling file to another, as a
// text a modder ships with a mod instead of a whole file, and reads.
//
// One change a line, as diff prints it, between a heading that names the
// format and a closing line that counts the changes (so a patch cut short
// is told from a whole one):
//
//   # tarvek-cfg patch, format 1
//   SKARVEL: fMass 1500.0 -> 1700.0
//   SKARVEL: nFlags 180 -> 2101 (+1G_BOOST +HAS_NO_ROOF -IS_LOW)
//   SILTSKIFF boat line: ThrustY 0.650 -> 0.700
//   + NEWCAR (added after SKARVEL, before QUASHTI): NEWCAR         1200.0	1.80	...
//   - OLDCAR (removed): OLDCAR         1000.0	2.00	...
//   # end of patch: 5 changes
//
// An added or removed line carries the whole line as the writer writes it;
// an added one also the lines of its kind around it in the newer file, so
// it is put in the same place. Lines are LF-ended; other lines starting
// with '#', and blank lines, are comments.
//
// Text of the file in a patch: a byte below 0x20 (but a tab inside a
// line), 0x7F and '\' are written \xHH; in an identifier also '#', '(',
// ')', ',' and ':', which the patch's own lines use, and in a whole line a
// space or tab at its end, which an editor might drop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reader.h"

inline constexpr int kPatchFormat = 1;

enum class PatchAction { Value, Add, Remove };

// One change: one line of a patch.
struct PatchChange {
    PatchAction action = PatchAction::Value;
    LineKind kind = LineKind::Standard;  // the standard line, or an extra kind
    std::string identifier;              // the file's bytes
    // Which of the vehicle's lines of this kind, from 1; 0 when it has one.
    std::size_t occurrence = 0;
    // Value: which value (valueIndexOf) and its texts as the writer writes
    // them.
    int index = -1;
    std::string before;
    std::string after;
    // Add and Remove: the whole line as the writer writes it, no line end.
    std::string line;
    // Add: the identifiers of the lines of its kind right before and after
    // it in the newer file; "" for none.
    std::string follows;
    std::string precedes;
    long patchLine = 0;  // where the change stands in its patch, from 1
};

struct Patch {
    std::string name;  // for messages: the patch's path
    std::vector<PatchChange> changes;
};

// The patch's text: heading, one line per change, closing line.
std::string patchText(const std::vector<PatchChange>& changes);

// The change as its line of a patch, without the line end.
std::string patchLine(const PatchChange& change);

// "SKARVEL", "SILTSKIFF boat line", "SILTSKIFF boat line 2", as a message
// shows it.
std::string changeLabel(const PatchChange& change);

// Reads a patch's text into `patch.changes`. False, with `error` set to a
// sentence for a person that names the line, when the text is not a whole
// patch of this format: another format, UTF-16 (as PowerShell's '>' writes
// it), cut short, CR LF line ends, a name no value of that line has, a value
// the reader would not take whole, an added line the reader refuses.
bool parsePatch(std::string_view text, Patch& patch, std::string& error);
