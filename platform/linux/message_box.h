// message_box.h - the window MessageBoxA shows, for the layer and its tests.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <memory>

#include "windows_api.h"

namespace tarvek::layer {

// A message box window. Enter, Space, Escape, its OK button and its close
// box answer it: it then hides and answered() turns true.
class MessageBoxWindow : public Fl_Double_Window {
public:
    MessageBoxWindow(int w, int h) : Fl_Double_Window(w, h) {}
    int handle(int event) override;
    void answer();
    bool answered() const { return answered_; }

private:
    bool answered_ = false;
};

// The message box window, built but not shown: the caption as its title
// (null gives "Error", as on Windows), the text, the information icon when
// the icon bits of `type` are MB_ICONINFORMATION and none otherwise, and one
// OK button. Texts are Windows-1252 and shown as UTF-8. Needs the display
// open, since the text is measured to size the window.
std::unique_ptr<MessageBoxWindow> buildMessageBoxWindow(const char* text, const char* caption,
                                                        UINT type);

}  // namespace tarvek::layer
