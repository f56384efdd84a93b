// controls.h - the child windows of a dialog: edit, drop-down list, check
// box, group box and label, each an FLTK widget with the Win32 messages
// the editor sends it.
//
// A control keeps its text in Windows-1252; its widget gets the UTF-8 form.
// Setting a control by program sends no notification, except that an edit
// sends EN_UPDATE and EN_CHANGE for WM_SETTEXT, as on Windows. What the
// user does notifies the dialog with WM_COMMAND: EN_UPDATE and EN_CHANGE
// for typing, CBN_SELCHANGE for a choice in a list, BN_CLICKED for a click
// (or Space) on a check box.
#pragma once

#include "rc_template.h"
#include "window_handles.h"

#include <FL/Enumerations.H>

#include <memory>
#include <string>
#include <string_view>

namespace tarvek::layer {

// A rectangle in pixels, relative to the dialog's client area.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Control : public Window {
public:
    Control(Dialog& owner, const ControlTemplate& source);

    int id() const { return id_; }
    DWORD style() const { return style_; }
    DWORD exStyle() const { return exStyle_; }
    Dialog& dialog() override { return owner_; }

    // WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH for every kind, then the
    // messages of the kind.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The control's text, Windows-1252.
    virtual std::string text() const = 0;

    // Whether arrow keys stay with the control while it has the focus.
    virtual bool wantsArrows() const { return true; }

    // Sends WM_COMMAND with `code` to the dialog.
    void notify(WORD code);

protected:
    virtual void setText(std::string_view text) = 0;
    virtual LRESULT kindMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    Dialog& owner_;
    int id_;
    DWORD style_;
    DWORD exStyle_;
};

// The control a template asks for, with its widget added to the current
// FLTK group at `rect`; null, with `problem` set, for a kind the layer
// does not have.
std::unique_ptr<Control> createControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect,
                                       std::string& problem);

// Copies `text` to a WM_GETTEXT buffer: at most size - 1 characters and a
// terminating NUL; returns the number copied (0, writing nothing, for a
// null buffer or a size of 0).
LRESULT copyTextOut(std::string_view text, WPARAM size, LPARAM buffer);

// Text drawn the way a Windows control draws it: the UTF-8 form of the
// Windows-1252 text, no FLTK symbols, '&' underlining the next letter
// unless `prefix` is false ("&&" shows one '&').
void drawControlText(std::string_view text, int x, int y, int w, int h, Fl_Align align, bool prefix);

}  // namespace tarvek::layer
