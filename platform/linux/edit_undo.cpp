// edit_undo.cpp - the one-step undo of an edit.
#include "edit_undo.h"

#include <algorithm>

namespace tarvek::layer {

namespace {

// Whether replacing [start, end) of `before` with `inserted` gives `after`.
bool gives(std::string_view before, std::string_view after, int start, int end, std::string_view inserted) {
    if (start < 0 || end < start || end > static_cast<int>(before.size())) return false;
    return after.size() == before.size() - (end - start) + inserted.size() && after.substr(0, start) == before.substr(0, start) &&
           after.substr(start, inserted.size()) == inserted && after.substr(start + inserted.size()) == before.substr(end);
}

}  // namespace

TextChange findChange(std::string_view before, std::string_view after, int selectionStart, int selectionEnd,
                      int caretAfter) {
    const int grown = static_cast<int>(after.size()) - static_cast<int>(before.size());
    // The selection replaced (typing, pasting or deleting over it).
    if (selectionStart < selectionEnd) {
        const int count = grown + (selectionEnd - selectionStart);
        if (count >= 0 && selectionStart + count <= static_cast<int>(after.size())) {
            const std::string_view inserted = after.substr(selectionStart, count);
            if (gives(before, after, selectionStart, selectionEnd, inserted))
                return {selectionStart, selectionEnd, std::string(inserted)};
        }
    } else if (grown > 0 && selectionStart + grown <= static_cast<int>(after.size())) {
        // Typed or pasted at the caret.
        const std::string_view inserted = after.substr(selectionStart, grown);
        if (gives(before, after, selectionStart, selectionStart, inserted))
            return {selectionStart, selectionStart, std::string(inserted)};
    } else if (grown < 0) {
        // BackSpace leaves the caret where the deleted text began; Delete
        // leaves it where it was.
        const int start = caretAfter < selectionStart ? selectionStart + grown : selectionStart;
        if (gives(before, after, start, start - grown, {})) return {start, start - grown, {}};
    }
    // Anything else: what lies between the parts the texts share.
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {static_cast<int>(head), static_cast<int>(before.size() - tail),
            std::string(after.substr(head, after.size() - tail - head))};
}

void EditUndo::record(const TextChange& change, std::string_view removed) {
    if (!removed.empty()) {
        if (insertedCount_ == 0 && !deleted_.empty() && change.start == position_) {
            deleted_ += removed;
        } else if (insertedCount_ == 0 && !deleted_.empty() && change.end == position_) {
            deleted_.insert(0, removed);
            position_ = change.start;
        } else {
            deleted_ = removed;
            position_ = change.start;
        }
        insertedCount_ = 0;
    }
    if (change.inserted.empty()) return;
    const int count = static_cast<int>(change.inserted.size());
    if (change.start == position_ || (insertedCount_ > 0 && change.start == position_ + insertedCount_)) {
        insertedCount_ += count;
    } else {
        position_ = change.start;
        insertedCount_ = count;
        deleted_.clear();
    }
}

void EditUndo::clear() {
    insertedCount_ = 0;
    deleted_.clear();
}

EditUndo::Result EditUndo::undo(std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int at = std::clamp(position_, 0, size);
    const int typedEnd = std::clamp(at + insertedCount_, at, size);
    std::string typed(text.substr(at, typedEnd - at));
    Result result{std::string(text.substr(0, at)) + deleted_ + std::string(text.substr(typedEnd)), at,
                  at + static_cast<int>(deleted_.size())};
    position_ = at;
    insertedCount_ = static_cast<int>(deleted_.size());
    deleted_ = std::move(typed);
    return result;
}

}  // namespace tarvek::layer
