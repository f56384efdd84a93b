// message_box.cpp - MessageBoxA: a modal window with a text, an optional
// information or warning icon, and OK or Yes and No buttons.
//
// Built by hand rather than with fl_message, which picks its own icon, title
// and keys. The box runs its own loop, so it works before its owner is on
// screen (start-up shows its error during WM_INITDIALOG).
#include "message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "layer.h"
#include "plain_text.h"
#include "test_hook.h"
#include "text_encoding.h"

namespace tarvek::layer {

namespace {

constexpr UINT kIconMask = 0x000000F0;
constexpr UINT kButtonsMask = 0x0000000F;
constexpr UINT kDefaultButtonMask = 0x00000F00;

// The box laid out as Windows lays it out (measured on our Windows build
// under Wine), in pixels at a scale of 1: the text, and left of it the
// icon, centred on each other, 9 pixels from the top and 12 from the sides,
// 12 between icon and text; lines wrapped at 264 pixels; the buttons
// 8 pixels below, centred, 16 apart, 9 from the bottom; the box as wide as
// the text or the buttons need.
constexpr int kSide = 12;
constexpr int kTop = 9;
constexpr int kBottom = 9;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kMaxTextWidth = 264;
constexpr int kButtonsGap = 8;
constexpr int kBoxButtonWidth = 48;
constexpr int kBoxButtonHeight = 24;
constexpr int kButtonGap = 16;

struct ButtonSpec {
    const char* label;
    int result;
};
constexpr ButtonSpec kOkButtons[] = {{"OK", IDOK}};
constexpr ButtonSpec kYesNoButtons[] = {{"&Yes", IDYES}, {"&No", IDNO}};

MessageBoxWindow& boxOf(Fl_Widget* widget) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    return *static_cast<MessageBoxWindow*>(window);
}

void answerWithButton(Fl_Widget* button, void* result) {
    boxOf(button).answer(static_cast<int>(reinterpret_cast<std::intptr_t>(result)));
}

// The close box: what Escape answers.
void answerWithCloseBox(Fl_Widget* window, void*) {
    boxOf(window).cancel();
}

// Whether a line may break after `c`, as the system's message box breaks a
// path: after a space, a hyphen or a slash.
bool breaksAfter(char c) { return c == ' ' || c == '-' || c == '/' || c == '\\'; }

// The width of `text` in the current font, a space that ends it left out.
int lineWidth(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return static_cast<int>(fl_width(text.c_str(), static_cast<int>(n)));
}

// Where `text` (UTF-8) may be cut for a line of at most `maxWidth` pixels
// when no break fits: after the last whole character that fits, at least
// one.
std::size_t fittingPrefix(const std::string& text, int maxWidth) {
    std::size_t fits = 0;
    for (std::size_t at = 1; at <= text.size(); ++at) {
        if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (fl_width(text.c_str(), static_cast<int>(at)) > maxWidth) break;
        fits = at;
    }
    return fits > 0 ? fits : std::min<std::size_t>(text.size(), 1);
}

}  // namespace

std::string wrapMessageText(const std::string& text, int maxWidth) {
    std::string wrapped, line;
    const auto endLine = [&](std::string done) {
        while (!done.empty() && done.back() == ' ') done.pop_back();
        wrapped += done;
        wrapped += '\n';
    };
    std::size_t at = 0;
    while (at <= text.size()) {
        // The next piece: up to and including a break character, or a line end.
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && !breaksAfter(text[end])) ++end;
        const bool lineEnds = end >= text.size() || text[end] == '\n';
        std::string piece = text.substr(at, end - at + (lineEnds ? 0 : 1));
        if (!line.empty() && lineWidth(line + piece) > maxWidth) {
            endLine(line);
            line.clear();
            while (!piece.empty() && piece.front() == ' ' && line.empty()) piece.erase(0, 1);
        }
        line += piece;
        // A piece wider than a whole line is cut where it must be.
        while (lineWidth(line) > maxWidth) {
            const std::size_t cut = fittingPrefix(line, maxWidth);
            endLine(line.substr(0, cut));
            line.erase(0, cut);
        }
        if (lineEnds) {
            if (end >= text.size()) break;
            endLine(line);
            line.clear();
        }
        at = end + 1;
    }
    wrapped += line;
    return wrapped;
}

namespace {

// The information icon: a blue disc with a white "i".
void addInformationIcon(int x, int y) {
    auto* icon = new Fl_Box(FL_OVAL_BOX, x, y, scaled(kIconSize), scaled(kIconSize), "i");
    icon->color(fl_rgb_color(0, 84, 180));
    icon->labelcolor(FL_WHITE);
    icon->labelfont(FL_TIMES_BOLD);
    icon->labelsize(scaled(24));
}

// The warning icon: a yellow triangle with a black "!".
class WarningIcon : public Fl_Box {
public:
    WarningIcon(int x, int y, int size) : Fl_Box(x, y, size, size, "!") {}
    void draw() override {
        fl_color(fl_rgb_color(250, 200, 0));
        fl_polygon(x() + w() / 2, y(), x() + w(), y() + h() - 1, x(), y() + h() - 1);
        fl_color(FL_BLACK);
        fl_font(FL_HELVETICA_BOLD, h() * 2 / 3);
        fl_draw("!", x(), y() + h() / 4, w(), h() * 3 / 4, FL_ALIGN_CENTER);
    }
};

void addIcon(UINT icon, int x, int y) {
    if (icon == MB_ICONINFORMATION) addInformationIcon(x, y);
    if (icon == MB_ICONWARNING) new WarningIcon(x, y, scaled(kIconSize));
}

// The buttons of `type`, centred in a row at `y`; returns the default one.
Fl_Button* addButtons(UINT type, int windowW, int y) {
    const bool yesNo = (type & kButtonsMask) == MB_YESNO;
    const ButtonSpec* specs = yesNo ? kYesNoButtons : kOkButtons;
    const int count = yesNo ? 2 : 1;
    const int buttonW = scaled(kBoxButtonWidth), buttonH = scaled(kBoxButtonHeight), gap = scaled(kButtonGap);
    int x = (windowW - (count * buttonW + (count - 1) * gap)) / 2;
    const int defaultIndex = yesNo && (type & kDefaultButtonMask) == MB_DEFBUTTON2 ? 1 : 0;
    Fl_Button* defaultButton = nullptr;
    for (int i = 0; i < count; ++i, x += buttonW + gap) {
        auto* button = new Fl_Button(x, y, buttonW, buttonH, specs[i].label);
        useDialogFont(*button);
        button->callback(answerWithButton, reinterpret_cast<void*>(static_cast<std::intptr_t>(specs[i].result)));
        if (i == defaultIndex) defaultButton = button;
    }
    return defaultButton;
}

// The button that has the keyboard focus, or else the default one.
Fl_Widget* activeButton(MessageBoxWindow& window) {
    Fl_Widget* focus = Fl::focus();
    if (focus && focus->window() == &window && dynamic_cast<Fl_Button*>(focus)) return focus;
    return window.defaultButton();
}

// The button whose answer is `result`, or null.
Fl_Widget* buttonAnswering(MessageBoxWindow& window, int result) {
    for (int i = 0; i < window.children(); ++i) {
        auto* button = dynamic_cast<Fl_Button*>(window.child(i));
        if (button && reinterpret_cast<std::intptr_t>(button->user_data()) == result) return button;
    }
    return nullptr;
}

}  // namespace

int MessageBoxWindow::handle(int event) {
    if (event == FL_SHOW) {
        const int shown = Fl_Double_Window::handle(event);
        if (defaultButton_) defaultButton_->take_focus();
        return shown;
    }
    if (event != FL_KEYBOARD && event != FL_SHORTCUT) return Fl_Double_Window::handle(event);
    const int key = Fl::event_key();
    if (key == FL_Enter || key == FL_KP_Enter || key == ' ') {
        if (Fl_Widget* button = activeButton(*this)) button->do_callback();
        return 1;
    }
    if (key == FL_Escape) {
        cancel();
        return 1;
    }
    // The underlined letters of Yes and No.
    const int letter = key == 'y' ? IDYES : key == 'n' ? IDNO : 0;
    if (Fl_Widget* button = letter ? buttonAnswering(*this, letter) : nullptr) {
        button->do_callback();
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

void MessageBoxWindow::answer(int result) {
    answered_ = true;
    result_ = result;
    hide();
}

std::unique_ptr<MessageBoxWindow> buildMessageBoxWindow(const char* text, const char* caption,
                                                        UINT type) {
    const UINT icon = type & kIconMask;
    const bool hasIcon = icon == MB_ICONINFORMATION || icon == MB_ICONWARNING;
    const bool yesNo = (type & kButtonsMask) == MB_YESNO;

    const int side = scaled(kSide), iconSize = hasIcon ? scaled(kIconSize) : 0;
    const int buttonsW = scaled(kBoxButtonWidth) * (yesNo ? 2 : 1) + (yesNo ? scaled(kButtonGap) : 0);
    const int buttonH = scaled(kBoxButtonHeight);
    auto window = std::make_unique<MessageBoxWindow>(buttonsW + 2 * side, buttonH);
    window->copy_label(utf8FromCp1252(caption ? caption : "Error").c_str());
    fl_font(kDialogFont, dialogFontSize());
    const std::string lines = wrapMessageText(utf8FromCp1252(text ? text : ""), scaled(kMaxTextWidth));
    auto* message = new PlainText(0, 0, 0, 0, lines);
    useDialogFont(*message);
    int textW = 0, textH = 0;
    message->measure(INT_MAX, textW, textH);
    const int textX = side + (hasIcon ? iconSize + scaled(kIconGap) : 0);
    const int bodyH = std::max(textH, iconSize);
    const int windowW = std::max(textX + textW + side, buttonsW + 2 * side);
    const int buttonsY = scaled(kTop) + bodyH + scaled(kButtonsGap);
    const int windowH = buttonsY + buttonH + scaled(kBottom);

    window->size(windowW, windowH);
    message->resize(textX, scaled(kTop) + (bodyH - textH) / 2, textW, textH);
    if (hasIcon) addIcon(icon, side, scaled(kTop) + (bodyH - iconSize) / 2);
    Fl_Button* defaultButton = addButtons(type, windowW, buttonsY);
    window->end();
    // Escape and the close box: OK in an OK box; a Yes/No box has no
    // Cancel button, and Wine answers IDCANCEL there.
    window->setCancelAnswer(yesNo ? IDCANCEL : IDOK);
    window->callback(answerWithCloseBox);
    window->setDefaultButton(defaultButton);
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
    if (!shownAndAnswered) return 0;
    return window->answered() ? window->result() : IDCANCEL;
}
