// line_merge.cpp - matching the lines of two versions, then the merge of
// three, chunk by chunk as diff3 does.
#include "line_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "format.h"
#include "numbers.h"
#include "shown_text.h"

namespace {

// Whether the reader takes the whole of a value's token: false for a
// number read only in part ("1,650.0" is read as 1). Text, choice and flags
// tokens are taken whole or refused.
bool tokenReadsWhole(std::string_view token, ColumnKind kind) {
    if (token.empty() || (kind != ColumnKind::Float && kind != ColumnKind::Int)) return true;
    std::size_t used = 0;
    if (kind == ColumnKind::Float) parseFloatText(token, &used);
    else parseIntText(token, &used);
    return readsWhole(token, used, kind == ColumnKind::Float ? NumberKind::Float : NumberKind::Int);
}

// ---------------------------------------------------------------------------
// Line keys: a data line by its kind, identifier and which line of that
// identifier and kind it is; any other line by its text without line end
// ---------------------------------------------------------------------------

using Key = std::uint64_t;
using Keys = std::vector<Key>;

Key hashBytes(std::string_view text, Key hash = 1469598103934665603ull) {
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

Key mix(Key a, Key b) {
    Key x = a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
}

bool isVehicleLine(const HandlingDocument& document, std::size_t line) {
    return document.isDataLine(line) && !document.identifier(line).empty();
}

// Data keys have the low bit set, text keys clear, so the two never meet.
Keys lineKeys(const HandlingDocument& document) {
    const std::size_t count = document.lineCount();
    Keys keys(count);
    std::vector<std::pair<Key, std::uint32_t>> vehicles;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isVehicleLine(document, i)) {
            keys[i] = hashBytes(document.content(i)) & ~Key{1};
            continue;
        }
        const char kind = static_cast<char>('0' + static_cast<int>(document.at(i).kind));
        vehicles.emplace_back(hashBytes(document.identifier(i), hashBytes(std::string_view(&kind, 1))),
                              static_cast<std::uint32_t>(i));
    }
    // Which of its identifier's lines each is, in file order.
    std::sort(vehicles.begin(), vehicles.end());
    for (std::size_t i = 0, run = 0; i < vehicles.size(); ++i) {
        run = i > 0 && vehicles[i].first == vehicles[i - 1].first ? run + 1 : 0;
        keys[vehicles[i].second] = mix(vehicles[i].first, run) | 1;
    }
    return keys;
}

// ---------------------------------------------------------------------------
// Matching two versions' lines: common ends, then lines whose key is unique
// in both (the longest run of them in the same order), then the same in each
// gap between those; a small gap is matched exactly
// ---------------------------------------------------------------------------

constexpr std::uint32_t kNone = UINT32_MAX;

struct Span {
    std::size_t a0, a1, b0, b1;
};

class Matcher {
public:
    Matcher(const Keys& a, const Keys& b) : a_(a), b_(b), match_(a.size(), kNone) {}

    std::vector<std::uint32_t> run() {
        std::vector<Span> work{{0, a_.size(), 0, b_.size()}};
        while (!work.empty()) {
            Span span = work.back();
            work.pop_back();
            matchSpan(span, work);
        }
        return std::move(match_);
    }

private:
    void matchSpan(Span s, std::vector<Span>& work) {
        while (s.a0 < s.a1 && s.b0 < s.b1 && a_[s.a0] == b_[s.b0]) pair(s.a0++, s.b0++);
        while (s.a0 < s.a1 && s.b0 < s.b1 && a_[s.a1 - 1] == b_[s.b1 - 1]) pair(--s.a1, --s.b1);
        if (s.a0 == s.a1 || s.b0 == s.b1) return;
        if (std::uint64_t{s.a1 - s.a0} * (s.b1 - s.b0) <= kExactCells) {
            matchExactly(s);
            return;
        }
        std::vector<std::pair<std::size_t, std::size_t>> anchors = uniqueAnchors(s);
        std::size_t a = s.a0;
        std::size_t b = s.b0;
        for (auto [x, y] : anchors) {
            pair(x, y);
            work.push_back({a, x, b, y});
            a = x + 1;
            b = y + 1;
        }
        // With no anchor the gap is left unmatched: all of it changed.
        if (!anchors.empty()) work.push_back({a, s.a1, b, s.b1});
    }

    void pair(std::size_t a, std::size_t b) { match_[a] = static_cast<std::uint32_t>(b); }

    // Keys that occur once in each side's part, in the longest run that
    // keeps their order on both sides.
    std::vector<std::pair<std::size_t, std::size_t>> uniqueAnchors(const Span& s) const {
        auto sorted = [](const Keys& keys, std::size_t from, std::size_t to) {
            std::vector<std::pair<Key, std::size_t>> list;
            list.reserve(to - from);
            for (std::size_t i = from; i < to; ++i) list.emplace_back(keys[i], i);
            std::sort(list.begin(), list.end());
            return list;
        };
        auto as = sorted(a_, s.a0, s.a1);
        auto bs = sorted(b_, s.b0, s.b1);
        auto once = [](const auto& list, std::size_t i) {
            return (i == 0 || list[i - 1].first != list[i].first) &&
                   (i + 1 == list.size() || list[i + 1].first != list[i].first);
        };
        std::vector<std::pair<std::size_t, std::size_t>> common;
        for (std::size_t i = 0, j = 0; i < as.size() && j < bs.size();) {
            if (as[i].first < bs[j].first) ++i;
            else if (bs[j].first < as[i].first) ++j;
            else {
                if (once(as, i) && once(bs, j)) common.emplace_back(as[i].second, bs[j].second);
                ++i;
                ++j;
            }
        }
        std::sort(common.begin(), common.end());
        return longestIncreasing(common);
    }

    // The longest subsequence whose second members increase (patience sort).
    static std::vector<std::pair<std::size_t, std::size_t>> longestIncreasing(
        const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
        std::vector<std::size_t> tails;  // index into pairs of the smallest tail of each length
        std::vector<std::size_t> previous(pairs.size(), SIZE_MAX);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].second,
                                       [&](std::size_t t, std::size_t value) { return pairs[t].second < value; });
            if (at != tails.begin()) previous[i] = *(at - 1);
            if (at == tails.end()) tails.push_back(i);
            else *at = i;
        }
        std::vector<std::pair<std::size_t, std::size_t>> run;
        for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
            run.push_back(pairs[i]);
        std::reverse(run.begin(), run.end());
        return run;
    }

    // The longest common subsequence, for a gap of at most kExactCells.
    void matchExactly(const Span& s) {
        const std::size_t n = s.a1 - s.a0;
        const std::size_t m = s.b1 - s.b0;
        std::vector<std::uint32_t> length((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return length[i * (m + 1) + j]; };
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t j = m; j-- > 0;) {
                at(i, j) = a_[s.a0 + i] == b_[s.b0 + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            if (a_[s.a0 + i] == b_[s.b0 + j]) pair(s.a0 + i++, s.b0 + j++);
            else if (at(i + 1, j) >= at(i, j + 1)) ++i;
            else ++j;
        }
    }

    static constexpr std::uint64_t kExactCells = std::uint64_t{1} << 16;
    const Keys& a_;
    const Keys& b_;
    std::vector<std::uint32_t> match_;
};

// ---------------------------------------------------------------------------
// The merge
// ---------------------------------------------------------------------------

struct Range {
    std::size_t from, to;
    std::size_t size() const { return to - from; }
};

class Merge {
public:
    Merge(const HandlingDocument& base, const HandlingDocument& ours, const HandlingDocument& theirs, bool prefer,
          MergeSide side)
        : base_(base), ours_(ours), theirs_(theirs), prefer_(prefer), side_(side), baseKeys_(lineKeys(base)),
          oursKeys_(lineKeys(ours)), theirsKeys_(lineKeys(theirs)) {}

    LineMergeResult run() {
        std::vector<std::uint32_t> toOurs = Matcher(baseKeys_, oursKeys_).run();
        std::vector<std::uint32_t> toTheirs = Matcher(baseKeys_, theirsKeys_).run();
        std::size_t b = 0, o = 0, t = 0;
        for (std::size_t s = 0; s < base_.lineCount(); ++s) {
            if (toOurs[s] == kNone || toTheirs[s] == kNone) continue;
            chunk({b, s}, {o, toOurs[s]}, {t, toTheirs[s]});
            mergeLine(s, toOurs[s], toTheirs[s]);
            b = s + 1;
            o = toOurs[s] + 1;
            t = toTheirs[s] + 1;
        }
        chunk({b, base_.lineCount()}, {o, ours_.lineCount()}, {t, theirs_.lineCount()});
        return {edits_.applyTo(ours_), std::move(conflicts_)};
    }

private:
    // -- One line on each side ---------------------------------------------

    // The line `o` of OURS, `t` of THEIRS and `b` of BASE (or none) are the
    // same line of the file.
    void mergeLine(std::optional<std::size_t> b, std::size_t o, std::size_t t) {
        std::string_view ours = ours_.line(o);
        std::string_view theirs = theirs_.line(t);
        if (ours == theirs) return;
        if (b && base_.line(*b) == theirs) return;
        if (b && base_.line(*b) == ours) {
            edits_.replace(o, std::string(theirs));
            return;
        }
        if (!isVehicleLine(ours_, o)) return;  // the same text, only its line end changed
        bool read = ours_.at(o).accepted && theirs_.at(t).accepted && (!b || base_.at(*b).accepted);
        if (!read) {
            refusedConflict(b, o, t);
            return;
        }
        if (ours_.at(o).kind == LineKind::Standard) mergeStandard(b, o, t);
        else mergeExtra(b, o, t, *extraKindOf(ours_.at(o).kind));
    }

    void mergeStandard(std::optional<std::size_t> b, std::size_t o, std::size_t t) {
        HandlingRecord base, ours, theirs;
        if (b) base_.readStandard(*b, base);
        ours_.readStandard(o, ours);
        theirs_.readStandard(t, theirs);
        HandlingRecord merged = ours;
        std::vector<ValueConflict> found = mergeStandardLine(b ? &base : nullptr, ours, theirs, merged, side_);
        DataLine m = dataLine(merged);
        if (sameLineValues(m, dataLine(theirs)) && !sameLineValues(m, dataLine(ours)))
            edits_.replace(o, std::string(theirs_.line(t)));
        else if (!sameLineValues(m, dataLine(ours)) && writtenWhole(o, t, m, dataLine(ours)))
            edits_.replaceRecord(ours_, o, merged);
        valueConflicts(b, o, t, found);
    }

    void mergeExtra(std::optional<std::size_t> b, std::size_t o, std::size_t t, ExtraKind kind) {
        ExtraRecord base, ours, theirs;
        if (b) base_.readExtra(*b, base);
        ours_.readExtra(o, ours);
        theirs_.readExtra(t, theirs);
        ExtraRecord merged = ours;
        std::vector<ValueConflict> found = mergeExtraLine(kind, b ? &base : nullptr, ours, theirs, merged, side_);
        DataLine m = dataLine(kind, merged);
        if (sameLineValues(m, dataLine(kind, theirs)) && !sameLineValues(m, dataLine(kind, ours)))
            edits_.replace(o, std::string(theirs_.line(t)));
        else if (!sameLineValues(m, dataLine(kind, ours)) && writtenWhole(o, t, m, dataLine(kind, ours)))
            edits_.replaceRecord(ours_, o, kind, merged);
        valueConflicts(b, o, t, found);
    }

    // Whether the writer's line for `merged` keeps every value as its side
    // wrote it: a number the reader takes only in part ("1,650.0" read as
    // 1) would be written as what was read, a change nobody made. Each such
    // value is a conflict, and the line stays OURS' (THEIRS' when preferred).
    bool writtenWhole(std::size_t o, std::size_t t, const DataLine& merged, const DataLine& ours) {
        std::vector<std::string> partial;
        for (int i = 0; i < lineValueCount(merged); ++i) {
            bool fromOurs = lineValueText(merged, i) == lineValueText(ours, i);
            const HandlingDocument& side = fromOurs ? ours_ : theirs_;
            std::string_view token = side.valueToken(fromOurs ? o : t, i);
            ColumnKind kind = merged.standard != nullptr ? kStandardColumns[static_cast<std::size_t>(i) + 1].kind
                                                         : ColumnKind::Float;
            if (tokenReadsWhole(token, kind)) continue;
            partial.push_back(lineName(ours_, o) + " " + std::string(lineValueName(merged, i)) + ": " +
                              (fromOurs ? "ours' " : "theirs' ") + quotedForPerson(token) +
                              " is read only in part, as " + lineValueText(merged, i) +
                              "; both sides changed the line, which can't be written anew without it");
        }
        for (std::string& text : partial) conflict(o, std::move(text));
        if (!partial.empty() && prefer_ && side_ == MergeSide::Theirs) edits_.replace(o, std::string(theirs_.line(t)));
        return partial.empty();
    }

    // -- Conflicts -----------------------------------------------------------

    // "SKARVEL" or "SILTSKIFF boat line", as a message shows it.
    static std::string lineName(const HandlingDocument& document, std::size_t line) {
        std::string name = shownText(document.identifier(line));
        if (std::optional<ExtraKind> kind = extraKindOf(document.at(line).kind))
            name += " " + std::string(extraLineKind(*kind).name) + " line";
        return name;
    }

    void valueConflicts(std::optional<std::size_t> b, std::size_t o, std::size_t t,
                        const std::vector<ValueConflict>& found) {
        for (const ValueConflict& c : found) {
            std::string text = lineName(ours_, o) + " " + std::string(c.name) + ": ";
            if (b) text += "base " + shownText(base_.valueToken(*b, c.index)) + ", ";
            else text += "added on both sides, ";
            text += "ours " + shownText(ours_.valueToken(o, c.index)) + ", theirs " +
                    shownText(theirs_.valueToken(t, c.index));
            conflict(o, std::move(text));
        }
    }

    void refusedConflict(std::optional<std::size_t> b, std::size_t o, std::size_t t) {
        std::string refused;
        if (!ours_.at(o).accepted) refused = "ours' line " + std::to_string(o + 1);
        else if (!theirs_.at(t).accepted) refused = "theirs' line " + std::to_string(t + 1);
        else refused = "base's line " + std::to_string(*b + 1);
        conflict(o, lineName(ours_, o) + ": changed on both sides, and " + refused +
                        " is refused by the reader, so its values can't be merged");
        if (prefer_ && side_ == MergeSide::Theirs) edits_.replace(o, std::string(theirs_.line(t)));
    }

    // A conflict at OURS' line `at` (lineCount(): at the end): listed, and
    // unless a side is preferred, marked by a comment line above it.
    void conflict(std::size_t at, std::string text) {
        if (!prefer_) {
            std::string_view end = at < ours_.lineCount() ? ours_.lineEnd(at) : std::string_view();
            if (end.empty()) end = ours_.usualLineEnd();
            edits_.insertBefore(at, std::string(kConflictMarkerStart) + text + std::string(kConflictMarkerEnd) + std::string(end));
        }
        conflicts_.push_back(std::move(text));
    }

    // -- A chunk: lines between two that all three versions share ----------

    static bool sameLines(const HandlingDocument& a, Range ra, const HandlingDocument& b, Range rb) {
        if (ra.size() != rb.size()) return false;
        for (std::size_t i = 0; i < ra.size(); ++i)
            if (a.line(ra.from + i) != b.line(rb.from + i)) return false;
        return true;
    }

    void chunk(Range b, Range o, Range t) {
        if (b.size() == 0 && o.size() == 0 && t.size() == 0) return;
        if (sameLines(base_, b, theirs_, t) || sameLines(ours_, o, theirs_, t)) return;
        if (sameLines(base_, b, ours_, o)) {
            for (std::size_t i = o.from; i < o.to; ++i) edits_.remove(i);
            for (std::size_t i = t.from; i < t.to; ++i) edits_.insertBefore(o.to, std::string(theirs_.line(i)));
            return;
        }
        bothChanged(b, o, t);
    }

    // Lines of a range by key, each taken once, in order.
    class Pool {
    public:
        Pool(const Keys& keys, Range range) {
            for (std::size_t i = range.from; i < range.to; ++i) lines_[keys[i]].lines.push_back(i);
        }
        std::optional<std::size_t> take(Key key) {
            auto found = lines_.find(key);
            if (found == lines_.end() || found->second.next == found->second.lines.size()) return std::nullopt;
            return found->second.lines[found->second.next++];
        }

    private:
        struct Lines {
            std::vector<std::size_t> lines;
            std::size_t next = 0;  // the first not taken
        };
        std::unordered_map<Key, Lines> lines_;
    };

    // Both sides changed the lines between two shared ones: OURS' lines
    // stay in their order, each merged with the same line of BASE and
    // THEIRS; what THEIRS alone has comes after them.
    void bothChanged(Range b, Range o, Range t) {
        Pool fromBase(baseKeys_, b);
        Pool fromTheirs(theirsKeys_, t);
        std::vector<bool> theirsMerged(t.size(), false);
        for (std::size_t i = o.from; i < o.to; ++i) {
            std::optional<std::size_t> inBase = fromBase.take(oursKeys_[i]);
            std::optional<std::size_t> inTheirs = fromTheirs.take(oursKeys_[i]);
            if (inTheirs) {
                theirsMerged[*inTheirs - t.from] = true;
                mergeLine(inBase, i, *inTheirs);
            } else if (inBase) {
                removedInTheirs(*inBase, i);
            }
        }
        for (std::size_t i = t.from; i < t.to; ++i) {
            if (theirsMerged[i - t.from]) continue;
            std::optional<std::size_t> inBase = fromBase.take(theirsKeys_[i]);
            if (!inBase) edits_.insertBefore(o.to, std::string(theirs_.line(i)));
            else removedInOurs(*inBase, i, o.to);
        }
    }

    void removedInTheirs(std::size_t b, std::size_t o) {
        if (base_.line(b) == ours_.line(o) || !isVehicleLine(ours_, o)) {
            edits_.remove(o);
            return;
        }
        conflict(o, lineName(ours_, o) + ": removed in theirs, changed in ours");
        if (prefer_ && side_ == MergeSide::Theirs) edits_.remove(o);
    }

    void removedInOurs(std::size_t b, std::size_t t, std::size_t at) {
        if (base_.line(b) == theirs_.line(t) || !isVehicleLine(theirs_, t)) return;
        conflict(at, lineName(theirs_, t) + ": removed in ours, changed in theirs");
        if (prefer_ && side_ == MergeSide::Theirs) edits_.insertBefore(at, std::string(theirs_.line(t)));
    }

    const HandlingDocument& base_;
    const HandlingDocument& ours_;
    const HandlingDocument& theirs_;
    bool prefer_;
    MergeSide side_;
    Keys baseKeys_, oursKeys_, theirsKeys_;
    DocumentEdits edits_;
    std::vector<std::string> conflicts_;
};

}  // namespace

LineMergeResult mergeDocuments(const HandlingDocument& base, const HandlingDocument& ours,
                               const HandlingDocument& theirs, bool prefer, MergeSide side) {
    return Merge(base, ours, theirs, prefer, side).run();
}
