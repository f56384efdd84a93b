// message_box.cpp - MessageBoxA: a modal window with a text, an optional
// information icon and one OK button.
//
// Built by hand rather than with fl_message, which picks its own icon, title
// and keys. The box runs its own loop, so it works before its owner is on
// screen (start-up shows its error during WM_INITDIALOG).
#include "message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>

#include <algorithm>
#include <string>

#include "layer.h"
#include "plain_text.h"
#include "test_hook.h"
#include "text_encoding.h"

namespace tarvek::layer {

namespace {

constexpr UINT kIconMask = 0x000000F0;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 420;
constexpr int kMinWindowWidth = 200;

bool answersBox(int key) {
    return key == FL_Enter || key == FL_KP_Enter || key == ' ' || key == FL_Escape;
}

// The OK button and the close box.
void answerBox(Fl_Widget* widget, void*) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    static_cast<MessageBoxWindow*>(window)->answer();
}

// The information icon: a blue disc with a white "i".
void addInformationIcon(int x, int y) {
    auto* icon = new Fl_Box(FL_OVAL_BOX, x, y, scaled(kIconSize), scaled(kIconSize), "i");
    icon->color(fl_rgb_color(0, 84, 180));
    icon->labelcolor(FL_WHITE);
    icon->labelfont(FL_TIMES_BOLD);
    icon->labelsize(scaled(24));
}

}  // namespace

int MessageBoxWindow::handle(int event) {
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && answersBox(Fl::event_key())) {
        answer();
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

void MessageBoxWindow::answer() {
    answered_ = true;
    hide();
}

std::unique_ptr<MessageBoxWindow> buildMessageBoxWindow(const char* text, const char* caption,
                                                        UINT type) {
    const std::string textUtf8 = utf8FromCp1252(text ? text : "");
    const bool hasIcon = (type & kIconMask) == MB_ICONINFORMATION;

    const int margin = scaled(kMargin), iconSize = hasIcon ? scaled(kIconSize) : 0;
    const int buttonW = scaled(kButtonWidth), buttonH = scaled(kButtonHeight);
    const int minWindowW = scaled(kMinWindowWidth);
    auto window = std::make_unique<MessageBoxWindow>(minWindowW, minWindowW);
    window->copy_label(utf8FromCp1252(caption ? caption : "Error").c_str());
    auto* message = new PlainText(0, 0, 0, 0, textUtf8);
    useDialogFont(*message);
    int textW = 0, textH = 0;
    message->measure(scaled(kMaxTextWidth), textW, textH);
    const int textX = margin + (hasIcon ? iconSize + margin : 0);
    const int bodyH = std::max(textH, iconSize);
    const int windowW = std::max({textX + textW + margin, minWindowW, buttonW + 2 * margin});
    const int windowH = margin + bodyH + margin + buttonH + margin;

    window->size(windowW, windowH);
    message->resize(textX, margin + (bodyH - textH) / 2, textW, textH);
    if (hasIcon) addInformationIcon(margin, margin);
    auto* ok = new Fl_Button((windowW - buttonW) / 2, windowH - margin - buttonH, buttonW, buttonH, "OK");
    useDialogFont(*ok);
    ok->callback(answerBox);
    window->end();
    window->callback(answerBox);
    window->size_range(windowW, windowH, windowW, windowH);
    window->set_modal();
    return window;
}

}  // namespace tarvek::layer

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    tarvek::layer::ShownMessageBox shown{owner, text ? text : "", caption ? caption : "Error",
                                         type};
    int answer = IDOK;
    if (tarvek::layer::testHookAnswerMessageBox(shown, answer)) return answer;

    // Without a display nothing can be shown or answered: 0, as a failed call.
    if (!tarvek::layer::openDisplay()) return 0;
    auto window = tarvek::layer::buildMessageBoxWindow(text, caption, type);
    const bool shownAndAnswered =
        tarvek::layer::runModalWindow(*window, owner, [&] { return window->answered(); });
    return shownAndAnswered ? IDOK : 0;
}
