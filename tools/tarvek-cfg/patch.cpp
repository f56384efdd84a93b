// patch.cpp - a patch's text, written and read back.
#include "patch.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "compare.h"
#include "format.h"
#include "line_cursor.h"
#include "load_account.h"
#include "shown_text.h"

namespace {

// ---------------------------------------------------------------------------
// Text of the file in a patch
// ---------------------------------------------------------------------------

constexpr std::string_view kHeading = "# tarvek-cfg patch, format ";
// Carries the number of changes, which lets the reader notice a patch that lost lines on its way.
// It begins with '#' like a comment, so the reader has to test for it before it skips comments.
constexpr std::string_view kClosing = "# end of patch: ";
// What a patch's own lines use around an identifier.
constexpr std::string_view kIdentifierPunctuation = "#(),:";

// Room for the backslash, the x, two digits and the closing NUL. Byte 9 gives \x09.
std::string hexByte(unsigned char byte) {
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    return code;
}

// Bytes from 0x80 up are not counted, so text beyond ASCII goes into a patch unchanged, whatever
// its encoding.
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Escapes the blanks and punctuation that the reader splits a patch line at: 'A B' becomes
// 'A\x20B'. Because of this, label() can end an identifier at the first blank and anchor() at the
// first comma or bracket.
std::string escapedIdentifier(std::string_view identifier) {
    std::string text;
    for (char c : identifier) {
        auto byte = static_cast<unsigned char>(c);
        bool escape = isControl(byte) || c == '\\' || c == ' ' || kIdentifierPunctuation.find(c) != std::string_view::npos;
        text += escape ? hexByte(byte) : std::string(1, c);
    }
    return text;
}

// Inner blanks and tabs stay readable, but blanks at the end are escaped, since an editor that
// trims line ends would drop them unnoticed: 'a b' with two blanks behind it becomes 'a
// b\x20\x20'.
std::string escapedLine(std::string_view line) {
    std::size_t end = line.find_last_not_of(" \t") + 1;  // npos + 1 == 0: all blank
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto byte = static_cast<unsigned char>(line[i]);
        bool blankAtEnd = i >= end;
        // A tab passes the first test but is still escaped at the end of the line. The backslash
        // has to be escaped as well, or a \x41 in the file would come back as 'A'.
        bool escape = (isControl(byte) && line[i] != '\t') || line[i] == '\\' || blankAtEnd;
        text += escape ? hexByte(byte) : std::string(1, line[i]);
    }
    return text;
}

// Takes lower case too, although hexByte writes capitals, so that an escape typed by hand is read.
// -1 means no hex digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// \xHH back to its byte; false for a backslash that starts no \xHH.
bool unescaped(std::string_view text, std::string& bytes) {
    // When this returns false, bytes holds what was decoded up to the bad backslash, so a caller
    // must not use it then.
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // An escape needs three characters after its backslash. The length is tested first, so the
        // lookups behind it stay inside the text.
        if (i + 3 >= text.size() || text[i + 1] != 'x' || hexDigit(text[i + 2]) < 0 || hexDigit(text[i + 3]) < 0)
            return false;
        // For \x20 this is 2 * 16 + 0 = 32, a blank. The loop's own ++i steps over the fourth
        // character.
        bytes += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
        i += 3;
    }
    return true;
}

// std::stoul throws when the text has no hex digit to start with, so this is only for the text of
// a flags value.
std::uint32_t hexValue(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

std::string_view kindName(LineKind kind) {
    std::optional<ExtraKind> extra = extraKindOf(kind);
    return extra ? extraLineKind(*extra).name : std::string_view("standard");
}

std::string counted(std::size_t count) { return std::to_string(count) + (count == 1 ? " change" : " changes"); }

}  // namespace

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

namespace {

// The same label as changeLabel, but escaped so that label() can read it back. An occurrence of 0
// writes no number.
std::string patchLabel(const PatchChange& change) {
    std::string label = escapedIdentifier(change.identifier);
    if (change.kind != LineKind::Standard) label += " " + std::string(kindName(change.kind)) + " line";
    if (change.occurrence > 0) label += " " + std::to_string(change.occurrence);
    return label;
}

}  // namespace

// For messages only: the identifier is made readable, not escaped, so this text is not meant to be
// parsed again.
std::string changeLabel(const PatchChange& change) {
    std::string label = shownText(change.identifier);
    if (change.kind != LineKind::Standard) label += " " + std::string(kindName(change.kind)) + " line";
    if (change.occurrence > 0) label += " " + std::to_string(change.occurrence);
    return label;
}

// The written form of one change, without its line end. PatchReader's value(), added() and
// removed() match these words and blanks exactly, so a change on either side needs the same one on
// the other, and a new format number if old patches no longer read.
std::string patchLine(const PatchChange& change) {
    const std::string label = patchLabel(change);
    switch (change.action) {
    case PatchAction::Value: {
        std::string text = label + ": " + std::string(valueNameOf(change.kind, change.index)) + " " + change.before +
                           " -> " + change.after;
        // Value indexes run one behind kStandardColumns: index 0 is the column at position 1. The
        // flag names added here repeat what the two hex values say, and the reader checks that
        // they agree.
        if (change.kind == LineKind::Standard && kStandardColumns[static_cast<std::size_t>(change.index) + 1].kind ==
                                                     ColumnKind::HexFlags)
            text += " (" + flagChangeText(hexValue(change.before), hexValue(change.after)) + ")";
        return text;
    }
    case PatchAction::Add: {
        // Gives nothing, ' after A', ' before B' or ' after A, before B', depending on which
        // neighbours are known.
        std::string place;
        if (!change.follows.empty()) place += " after " + escapedIdentifier(change.follows);
        if (!change.precedes.empty())
            place += (place.empty() ? " before " : ", before ") + escapedIdentifier(change.precedes);
        return "+ " + label + " (added" + place + "): " + escapedLine(change.line);
    }
    case PatchAction::Remove: return "- " + label + " (removed): " + escapedLine(change.line);
    }
    return {};
}

// Ends every line in LF alone, since the reader refuses CR LF. The count covers the changes only,
// not the heading or the closing line.
std::string patchText(const std::vector<PatchChange>& changes) {
    std::string text = std::string(kHeading) + std::to_string(kPatchFormat) + "\n";
    for (const PatchChange& change : changes) text += patchLine(change) + "\n";
    return text + std::string(kClosing) + counted(changes.size()) + "\n";
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

// These three are shown in error messages and don't steer the parsing; they have to follow
// patchLine when its form changes.
constexpr std::string_view kValueForm = "'VEHICLE: NAME OLD -> NEW'";
constexpr std::string_view kAddForm = "'+ VEHICLE (added after VEHICLE, before VEHICLE): LINE'";
constexpr std::string_view kRemoveForm = "'- VEHICLE (removed): LINE'";

// Leaves the text untouched when the prefix is missing, so callers can try one form after another
// on the same text.
bool consume(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Reads a patch line by line and stops at the first fault: the method that finds it stores a
// sentence through fail(), each caller passes the false on, and read() puts the patch's name in
// front. Changes are appended in the order of the patch. A reader serves a single patch, because
// lines_ keeps what it has seen from one read() to the next, and the Patch must outlive it.
class PatchReader {
public:
    explicit PatchReader(Patch& patch) : patch_(patch) {}

    bool read(std::string_view text, std::string& error) {
        // Only the changes are reset; the name has to be set by the caller beforehand, for the
        // error. After a failure the changes read so far are still in the patch, so the result
        // counts only when this returns true.
        patch_.changes.clear();
        if (!readLines(text)) {
            error = "'" + patch_.name + "' " + why_;
            return false;
        }
        return true;
    }

private:
    // Returns false in every case, so a check can end in 'return fail(...)'.
    bool fail(long line, std::string why) {
        why_ = "line " + std::to_string(line) + ": " + std::move(why);
        return false;
    }

    bool readLines(std::string_view text) {
        // Windows PowerShell's '>' writes what a command prints as UTF-16,
        // and its byte-order mark first.
        if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
            return fail(1, "the patch is UTF-16, as PowerShell's '>' writes it; write it with tarvek-cfg diff "
                           "--patch OLD NEW -o PATCH instead");
        // Both count lines from 1, so a closedAt of 0 means that the closing line has not been
        // met.
        long number = 0;
        long closedAt = 0;
        while (!text.empty()) {
            ++number;
            std::size_t end = text.find('\n');
            // A last line without its line end is refused even if it looks complete: '1200.0 ->
            // 1350.0' cut down to '1200.0 -> 13' would still read as a change, to the wrong value.
            if (end == std::string_view::npos)
                return fail(number, "the patch is cut short: its last line has no line end" +
                                        std::string(closedAt == 0 ? " and no closing line '# end of patch: N changes'" : ""));
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end + 1);
            // Comes before checkBytes, which would otherwise report the CR as a stray control byte
            // and not say how to mend the line ends.
            if (!line.empty() && line.back() == '\r')
                return fail(number, "the line ends in CR LF; a patch's lines end in LF alone (an editor that keeps "
                                    "line ends, or dos2unix, makes them so)");
            // The heading must be the very first line; not even a comment or an empty line may
            // precede it.
            if (number == 1) {
                if (!heading(line)) return false;
                continue;
            }
            if (closedAt != 0) {
                // Empty lines may follow the closing line, but a comment may not, nor the heading
                // of a second patch appended to this one.
                if (line.empty()) continue;
                return fail(number, "text after the closing line " + std::to_string(closedAt) +
                                        " ('# end of patch: ...'); two patches are applied as two files");
            }
            if (!checkBytes(number, line)) return false;
            // Has to precede the test for comments below, which would skip the closing line
            // because of its '#'.
            if (line.substr(0, kClosing.size()) == kClosing) {
                if (!closing(number, line)) return false;
                closedAt = number;
                continue;
            }
            // Comments and empty lines are passed over and not counted, so they can be added by
            // hand without changing the closing count.
            if (line.empty() || line.front() == '#') continue;
            if (!change(number, line)) return false;
        }
        if (number == 0) return fail(1, "the patch is empty: it should begin with '" + headingText() + "'");
        if (closedAt == 0)
            return fail(number, "the patch is cut short: it ends without its closing line '# end of patch: " +
                                    counted(patch_.changes.size()) + "'");
        return true;
    }

    static std::string headingText() { return std::string(kHeading) + std::to_string(kPatchFormat); }

    // The format is compared as text, so a leading zero or a trailing blank makes it a different
    // format.
    bool heading(std::string_view line) {
        if (line.substr(0, kHeading.size()) != kHeading)
            return fail(1, "this is not a tarvek-cfg patch: its first line should be '" + headingText() + "', not " +
                               quotedForPerson(line));
        std::string_view format = line.substr(kHeading.size());
        if (format != std::to_string(kPatchFormat))
            return fail(1, "the patch is in format " + shownText(format) + "; this tarvek-cfg reads format " +
                               std::to_string(kPatchFormat) + " only: apply it with the tarvek-cfg it was made "
                               "with, or make it again with this one's diff --patch");
        return true;
    }

    // Tabs are let through because escapedLine writes them as they are within a line.
    bool checkBytes(long number, std::string_view line) {
        for (char c : line) {
            if (c != '\t' && isControl(static_cast<unsigned char>(c)))
                return fail(number, "a control byte (" + hexByte(static_cast<unsigned char>(c)) +
                                        ") stands in the line; a patch writes such bytes as \\xHH");
        }
        return true;
    }

    bool closing(long number, std::string_view line) {
        std::string_view rest = line.substr(kClosing.size());
        // Splits '3 changes' into '3' and ' changes'. When nothing follows the digits the word is
        // empty, which the next test refuses.
        std::size_t digits = rest.find_first_not_of("0123456789");
        std::string_view count = rest.substr(0, digits);
        std::string_view word = digits == std::string_view::npos ? std::string_view() : rest.substr(digits);
        // Nine digits at most keep the number within any unsigned long, so std::stoul can't throw.
        // Singular and plural are both taken with any count.
        if (count.empty() || count.size() > 9 || (word != " change" && word != " changes"))
            return fail(number, "the closing line should read '# end of patch: " + counted(patch_.changes.size()) +
                                    "', not " + quotedForPerson(line));
        if (std::stoul(std::string(count)) != patch_.changes.size())
            return fail(number, "the closing line counts " + std::string(count) + " but the patch holds " +
                                    counted(patch_.changes.size()) + ": lines are missing or were added by hand "
                                    "(make the patch again, or set the count)");
        return true;
    }

    // -- One change ------------------------------------------------------------

    bool change(long number, std::string_view line) {
        PatchChange change;
        change.patchLine = number;
        bool read = false;
        // The blank after the sign is part of the test, so a value line of a vehicle named '+X' is
        // not taken for an added line.
        if (consume(line, "+ ")) read = added(number, line, change);
        else if (consume(line, "- ")) read = removed(number, line, change);
        else read = value(number, line, change);
        // The check for repeats needs the identifier, kind and index, so it runs after the line
        // has been read, and before the change is stored.
        if (!read || !once(number, change)) return false;
        patch_.changes.push_back(std::move(change));
        return true;
    }

    // "SKARVEL", "SILTSKIFF boat line", "SILTSKIFF boat line 2".
    bool label(long number, std::string_view text, PatchChange& change) {
        // The first blank ends the identifier, since a blank within one is written as \x20.
        std::size_t space = text.find(' ');
        std::string_view id = text.substr(0, space);
        if (!unescaped(id, change.identifier))
            return fail(number, "a backslash in " + quotedForPerson(id) + " starts no \\xHH");
        // Measured after unescaping, so \x20 counts as one character and not as four.
        if (change.identifier.empty() || change.identifier.size() > kIdentifierMaxLength)
            return fail(number, "the vehicle " + quotedForPerson(change.identifier) + " is not 1 to " +
                                    std::to_string(kIdentifierMaxLength) + " characters");
        if (space == std::string_view::npos) return true;
        std::string_view rest = text.substr(space + 1);
        for (const ExtraLineKind& kind : kExtraLineKinds) {
            if (!consume(rest, std::string(kind.name) + " line")) continue;
            change.kind = lineKindOf(kind.kind);
            if (rest.empty()) return true;
            std::size_t n = 0;
            if (consume(rest, " ") && !rest.empty() && rest.size() < 6 &&
                rest.find_first_not_of("0123456789") == std::string_view::npos && (n = std::stoul(std::string(rest))) > 0) {
                change.occurrence = n;
                return true;
            }
            // The kind matched but what follows it is wrong, so trying the other kinds is
            // pointless; the message below covers both cases.
            break;
        }
        return fail(number, quotedForPerson(text) + " names no line of a vehicle: it reads 'VEHICLE', or 'VEHICLE "
                            "boat line' (bike, flying), with a number when the vehicle has several");
    }

    // 'SKARVEL: fMass 1200.0 -> 1300.0' splits into the label 'SKARVEL', the name 'fMass', the old
    // text '1200.0' and the new text '1300.0'; anything after a further blank is the note. The
    // label is read first because the kind it sets decides which names are valid.
    bool value(long number, std::string_view line, PatchChange& change) {
        std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) return fail(number, "a change reads " + std::string(kValueForm) + ", not " + quotedForPerson(line));
        if (!label(number, line.substr(0, colon), change)) return false;
        std::string_view rest = line.substr(colon + 2);
        std::size_t arrow = rest.find(" -> ");
        std::string_view left = rest.substr(0, arrow);
        // Searched from the right, because a name can hold a blank itself: 'SpeedRes.z (Q) 0.5'
        // has the name 'SpeedRes.z (Q)' and the value '0.5'.
        std::size_t space = left.rfind(' ');
        if (arrow == std::string_view::npos || space == std::string_view::npos)
            return fail(number, "a change reads " + std::string(kValueForm) + ", not " + quotedForPerson(line));
        std::string_view name = left.substr(0, space);
        std::string_view right = rest.substr(arrow + 4);
        std::size_t end = right.find(' ');
        std::string_view note = end == std::string_view::npos ? std::string_view() : right.substr(end + 1);
        change.index = valueIndexOf(change.kind, name);
        if (change.index < 0)
            return fail(number, quotedForPerson(name) + " names no value of a " + std::string(kindName(change.kind)) +
                                    " line; a patch names values as diff prints them (fMass, "
                                    "TransmissionData.fMaxVelocity, ThrustY, SpeedRes.z (Q))");
        std::optional<std::string> before = valueTextAsWritten(change.kind, change.index, left.substr(space + 1));
        std::optional<std::string> after = valueTextAsWritten(change.kind, change.index, right.substr(0, end));
        // Checks old and new alike, and pairs each result with its token so that the message can
        // quote what the patch says.
        for (auto [text, token] : {std::pair{&before, left.substr(space + 1)}, std::pair{&after, right.substr(0, end)}}) {
            if (!*text)
                return fail(number, std::string(name) + ": " + quotedForPerson(token) +
                                        " is not a value the reader takes whole for it");
        }
        change.before = *before;
        change.after = *after;
        // Compares the texts that valueTextAsWritten returned, not the tokens as they stand in the
        // patch.
        if (change.before == change.after)
            return fail(number, std::string(name) + " " + change.before + " -> " + change.after + " changes nothing");
        bool flags = change.kind == LineKind::Standard &&
                     kStandardColumns[static_cast<std::size_t>(change.index) + 1].kind == ColumnKind::HexFlags;
        // The flag names may be left out, which allows a flags change typed by hand. If a note is
        // there it must equal the names worked out from the two values, and for any other column
        // names is empty, so every note is refused.
        if (note.empty()) return true;
        std::string names = flags ? "(" + flagChangeText(hexValue(change.before), hexValue(change.after)) + ")" : "";
        if (note != names)
            return fail(number, flags ? "the flag names " + quotedForPerson(note) + " are not what " + change.before +
                                            " -> " + change.after + " changes: " + names
                                      : "text after the new value: " + quotedForPerson(note));
        return true;
    }

    bool added(long number, std::string_view line, PatchChange& change) {
        change.action = PatchAction::Add;
        // The first ' (' ends the label, since brackets and blanks within an identifier are
        // escaped.
        std::size_t open = line.find(" (");
        if (open == std::string_view::npos) return fail(number, "an added line reads " + std::string(kAddForm));
        if (!label(number, line.substr(0, open), change)) return false;
        std::string_view rest = line.substr(open + 2);
        if (!consume(rest, "added")) return fail(number, "an added line reads " + std::string(kAddForm));
        // Both neighbours are optional: without the word the field stays empty, and only a
        // malformed identifier after it is an error.
        if (consume(rest, " after ") && !anchor(number, rest, change.follows)) return false;
        // The comma belongs to the form with both neighbours, as patchLine writes it: 'added after
        // A, before B', but 'added before B'.
        if (consume(rest, change.follows.empty() ? " before " : ", before ") && !anchor(number, rest, change.precedes))
            return false;
        if (!consume(rest, "): ")) return fail(number, "an added line reads " + std::string(kAddForm));
        return wholeLine(number, rest, change);
    }

    // Leaves the comma or bracket at the front of rest, since the caller has to tell the two
    // apart. An empty identifier is refused.
    bool anchor(long number, std::string_view& rest, std::string& identifier) {
        std::size_t end = rest.find_first_of(",)");
        if (end == 0 || end == std::string_view::npos || !unescaped(rest.substr(0, end), identifier))
            return fail(number, "an added line reads " + std::string(kAddForm));
        rest.remove_prefix(end);
        return true;
    }

    bool removed(long number, std::string_view line, PatchChange& change) {
        change.action = PatchAction::Remove;
        std::size_t open = line.find(" (removed): ");
        if (open == std::string_view::npos) return fail(number, "a removed line reads " + std::string(kRemoveForm));
        if (!label(number, line.substr(0, open), change)) return false;
        // 12 is the length of ' (removed): '. The search took its first occurrence, so the same
        // words within the carried line do no harm.
        return wholeLine(number, line.substr(open + 12), change);
    }

    // The line an added or removed change carries: one the reader takes
    // whole, of the vehicle and kind its label names.
    bool wholeLine(long number, std::string_view text, PatchChange& change) {
        if (!unescaped(text, change.line)) return fail(number, "a backslash in the line starts no \\xHH");
        // The line end is put back for the parser, and it counts towards the length tested next.
        std::string read = change.line + "\n";
        if (read.size() > kLinePieceMax)
            return fail(number, "the line is longer than the reader's " + std::to_string(kLinePieceMax) + " characters");
        LineKind kind = lineKindOf(read);
        if (kind != change.kind)
            return fail(number, "the line is not a " + std::string(kindName(change.kind)) + " line, as " +
                                    changeLabel(change) + " says");
        std::string_view body = read;
        // The first character of an extra line marks its kind and is not part of the fields. The
        // body is a view of read, which must stay unchanged while the cursor is in use.
        if (kind != LineKind::Standard) body.remove_prefix(1);
        LineCursor cursor(body);
        std::vector<FieldFailure> failures;
        std::vector<PartlyReadValue> partly;
        // Declared outside the branches because identifier is a view that is still used after
        // them.
        HandlingRecord record;
        ExtraRecord extra;
        std::string_view identifier;
        if (std::optional<ExtraKind> extraKind = extraKindOf(kind)) {
            parseExtraLine(cursor, extra, *extraKind, &failures, &partly);
            identifier = identifierOf(extra);
        } else {
            parseStandardLine(cursor, record, &failures, &partly);
            identifier = identifierOf(record);
        }
        if (!failures.empty())
            return fail(number, "the reader refuses the line: " + describeFieldFailures(failures));
        // A value read only in part is refused here too, so that the line in the patch means
        // exactly what its text says. Only the first such value is named.
        if (!partly.empty())
            return fail(number, std::string(partly.front().field) + " " + quotedForPerson(partly.front().token) +
                                    " in the line is read only in part, as " + partly.front().written);
        if (identifier != change.identifier)
            return fail(number, "the line is of " + quotedForPerson(identifier) + ", not of " +
                                    quotedForPerson(change.identifier));
        return true;
    }

    // Each line of a vehicle, and each value, is changed once in a patch.
    bool once(long number, const PatchChange& change) {
        auto line = std::make_tuple(change.kind, change.occurrence, change.identifier);
        // For a key already there, emplace leaves the earlier entry alone, so seen.first still
        // names the line where it was first changed.
        auto [at, fresh] = lines_.emplace(line, Seen{number, change.action != PatchAction::Value, {}});
        Seen& seen = at->second;
        bool whole = change.action != PatchAction::Value;
        bool again = !fresh && (whole || seen.whole || !seen.values.insert(change.index).second);
        // For a new key the test above stops at !fresh and never inserts, so the first value is
        // recorded here.
        if (fresh && !whole) seen.values.insert(change.index);
        if (again)
            return fail(number, changeLabel(change) + " is changed again here (line " + std::to_string(seen.first) +
                                    "); a patch changes each value, and adds or removes each line, once");
        return true;
    }

    struct Seen {
        long first = 0;
        bool whole = false;  // added or removed
        // Indexes of the values changed so far; stays empty for a line that is added or removed.
        std::set<int> values;
    };
    Patch& patch_;
    std::string why_;
    std::map<std::tuple<LineKind, std::size_t, std::string>, Seen> lines_;
};

}  // namespace

// Makes a new reader for each patch, so the check for repeats covers one patch and never runs
// across two.
bool parsePatch(std::string_view text, Patch& patch, std::string& error) { return PatchReader(patch).read(text, error); }
