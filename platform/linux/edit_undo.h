// edit_undo.h - the one-step undo of an edit, kept as Windows keeps it.
#pragma once

#include <string>
#include <string_view>

namespace tarvek::layer {

// One change of an edit's text: the characters [start, end) of the old text
// were replaced by `inserted`.
struct TextChange {
    int start = 0;
    int end = 0;
    std::string inserted;
};

// The change that turned `before` into `after`, where the user's selection
// was [selectionStart, selectionEnd) before it and the caret is at
// `caretAfter` after it. A key or a paste replaces the selection, or
// inserts at the caret, or deletes before it (BackSpace) or after it
// (Delete); where the texts allow more than one reading, that is the one
// taken. `before` and `after` must differ.
TextChange findChange(std::string_view before, std::string_view after, int selectionStart, int selectionEnd,
                      int caretAfter);

// What Ctrl+Z takes back. An edit remembers one undo step: a place, how many
// characters were typed there, and the text deleted there. Typing goes on
// the step while it continues where the last typing began or ended; a
// deletion goes on it while it joins the text already deleted (Delete after
// Delete, BackSpace after BackSpace) with nothing typed since; anything else
// starts a new step. Undoing puts the deleted text back in place of the
// typed one, and is itself undone by the next Ctrl+Z. A text set by the
// program clears the step but keeps its place.
class EditUndo {
public:
    // The user changed [change.start, change.end) holding `removed`.
    void record(const TextChange& change, std::string_view removed);
    // The program set the text.
    void clear();

    // The text after Ctrl+Z on `text`, and the selection it leaves: the text
    // put back, from `selectionStart` to `selectionEnd` (the caret).
    struct Result {
        std::string text;
        int selectionStart = 0;
        int selectionEnd = 0;
    };
    Result undo(std::string_view text);

private:
    int position_ = 0;
    int insertedCount_ = 0;
    std::string deleted_;
};

}  // namespace tarvek::layer
