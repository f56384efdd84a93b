// message_box.h - the window MessageBoxA shows, for the layer and its tests.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <memory>
#include <string>

#include "windows_api.h"

namespace tarvek::layer {

// A message box window: OK alone, or Yes and No (MB_YESNO). Its buttons,
// Enter and Space (the focused button, at first the default one), Y and N
// in a Yes/No box, Escape and the close box answer it: it then hides,
// answered() turns true and result() is the answer (IDOK, IDYES, IDNO, or
// IDCANCEL for Escape and the close box of a Yes/No box, as Wine answers).
class MessageBoxWindow : public Fl_Double_Window {
public:
    MessageBoxWindow(int w, int h) : Fl_Double_Window(w, h) {}
    int handle(int event) override;
    void answer(int result);
    bool answered() const { return answered_; }
    int result() const { return result_; }
    // What Escape and the close box answer.
    void setCancelAnswer(int result) { cancelAnswer_ = result; }
    void cancel() { answer(cancelAnswer_); }
    // The button Enter and Space press until another one has the focus; it
    // takes the focus when the window is shown.
    void setDefaultButton(Fl_Widget* button) { defaultButton_ = button; }
    Fl_Widget* defaultButton() const { return defaultButton_; }

private:
    Fl_Widget* defaultButton_ = nullptr;
    bool answered_ = false;
    int result_ = 0;
    int cancelAnswer_ = IDOK;
};

// `text` (UTF-8) in lines of at most `maxWidth` pixels in the current font,
// joined by line breaks: its own line breaks kept, a line broken after the
// last space, hyphen or slash that fits (the space dropped), and a piece
// with no such place cut after the last character that fits.
std::string wrapMessageText(const std::string& text, int maxWidth);

// The message box window, built but not shown: the caption as its title
// (null gives "Error", as on Windows), the text, the icon of `type`'s icon
// bits (information "i" or warning "!"; none for the others), and its
// buttons: OK, or Yes and No for MB_YESNO, the second the default with
// MB_DEFBUTTON2; laid out as the system lays out its message box. Texts are Windows-1252 and shown as UTF-8. Needs the
// display open, since the text is measured to size the window.
std::unique_ptr<MessageBoxWindow> buildMessageBoxWindow(const char* text, const char* caption,
                                                        UINT type);

}  // namespace tarvek::layer
