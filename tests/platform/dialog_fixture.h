// dialog_fixture.h - the editor's dialog template opened modeless with a
// dialog procedure that records what it receives, and FLTK input events
// delivered to a widget without a display.
#pragma once

#include "dialog.h"
#include "message_loop.h"
#include "screen.h"
#include "window_handles.h"
#include "windows_api.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace layer_test {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A WM_COMMAND as the dialog procedure got it.
struct Command {
    int id;
    int code;
    HWND control;
    bool operator==(const Command&) const = default;
};

inline std::vector<Seen>& seen() {
    static std::vector<Seen> messages;
    return messages;
}

// What the procedure does besides recording; returns its result.
inline std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>& reaction() {
    static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> react;
    return react;
}

inline INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    seen().push_back({message, wParam, lParam});
    return reaction() ? reaction()(dialog, message, wParam, lParam) : FALSE;
}

inline std::vector<Command> commands() {
    std::vector<Command> out;
    for (const Seen& s : seen())
        if (s.message == WM_COMMAND)
            out.push_back({LOWORD(s.wParam), HIWORD(s.wParam), reinterpret_cast<HWND>(s.lParam)});
    return out;
}

inline Fl_Widget& widgetOf(HWND window) { return tarvek::layer::findWindow(window)->widget(); }

// Sends a key to `widget` as FLTK delivers FL_KEYBOARD; returns whether it
// was used.
inline int pressKey(Fl_Widget& widget, int key, const char* text = "", int state = 0) {
    static char buffer[8];
    std::strncpy(buffer, text, sizeof buffer - 1);
    Fl::e_keysym = key;
    Fl::e_text = buffer;
    Fl::e_length = static_cast<int>(std::strlen(buffer));
    Fl::e_state = state;
    Fl::e_number = FL_KEYBOARD;
    return widget.handle(FL_KEYBOARD);
}

// A press and release of the left mouse button in the middle of `widget`.
// FLTK would move the keyboard focus there too, which needs a display, so
// that part is left out here (the end-to-end test has it).
inline void click(Fl_Widget& widget) {
    const int visibleFocus = Fl::visible_focus();
    Fl::visible_focus(0);
    Fl::e_x = widget.x() + widget.w() / 2;
    Fl::e_y = widget.y() + widget.h() / 2;
    Fl::e_x_root = Fl::e_x;
    Fl::e_y_root = Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    Fl::e_number = FL_PUSH;
    widget.handle(FL_PUSH);
    Fl::e_state = 0;
    Fl::e_number = FL_RELEASE;
    widget.handle(FL_RELEASE);
    Fl::visible_focus(visibleFocus);
}

// The editor's dialog, created modeless and destroyed after the test.
class EditorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        tarvek::layer::setScreenScale(1.0);
        seen().clear();
        reaction() = nullptr;
        tarvek::layer::discardPostedMessages();
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        reaction() = nullptr;
        tarvek::layer::discardPostedMessages();
    }
    // Opens the dialog; what the procedure saw while it was created is
    // forgotten unless `keepInit`.
    void open(bool keepInit = false) {
        dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, recordingProc, 0x1234);
        ASSERT_NE(dialog, nullptr);
        if (!keepInit) seen().clear();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    LRESULT send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
    }
    LRESULT add(int id, const char* entry) const { return send(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry)); }
    std::string text(int id) const {
        char buffer[256] = "";
        GetWindowTextA(item(id), buffer, sizeof buffer);
        return buffer;
    }
    Fl_Widget& widget(int id) const { return widgetOf(item(id)); }
    Fl_Widget& windowWidget() const { return widgetOf(dialog); }

    HWND dialog = nullptr;
};

}  // namespace layer_test
