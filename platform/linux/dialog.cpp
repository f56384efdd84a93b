// dialog.cpp - a dialog window built from a template.
//
// [SECTION] Dialog units and the window
// [SECTION] Building: menu bar and controls
// [SECTION] The dialog procedure and its defaults
// [SECTION] Focus and keyboard
#include "dialog.h"

#include "layer.h"
#include "menu_bar.h"
#include "message_loop.h"
#include "text_encoding.h"
#include "window_styles.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>

namespace tarvek::layer {

// ============================================================================
// [SECTION] Dialog units and the window
// ============================================================================

namespace {

HWND focused = nullptr;  // the window with the keyboard focus, as Windows keeps it

}  // namespace

int horizontalPixels(int dialogUnits) { return static_cast<int>(std::lround(dialogUnits * 6 * screenScale() / 4)); }
int verticalPixels(int dialogUnits) { return static_cast<int>(std::lround(dialogUnits * 13 * screenScale() / 8)); }

void noteFocus(HWND window) { focused = window; }

HWND focusedWindow() { return findWindow(focused) ? focused : nullptr; }

// The top-level FLTK window of a dialog: the keys the dialog manager owns
// are taken here, after the focused control has passed on them; closing it
// from the window manager is WM_CLOSE.
class DialogWindow final : public Fl_Double_Window {
public:
    DialogWindow(Dialog& dialog, int x, int y, int w, int h)
        : Fl_Double_Window(x, y, w, h), dialog_(dialog) {
        callback(closeRequested, this);
    }
    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && dialog_.dialogKey()) return 1;
        return Fl_Double_Window::handle(event);
    }

private:
    static void closeRequested(Fl_Widget*, void* self) {
        auto& window = *static_cast<DialogWindow*>(self);
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;  // Escape is IDCANCEL
        window.dialog_.handleMessage(WM_CLOSE, 0, 0);
    }
    Dialog& dialog_;
};

namespace {

// Asks the window manager for the frame the template's styles describe: a
// title bar with the system menu and close box for WS_CAPTION and
// WS_SYSMENU, a minimize box only with WS_MINIMIZEBOX, a maximize box only
// with WS_MAXIMIZEBOX, and resizing only with WS_THICKFRAME (a modal dialog
// frame has none). WS_MINIMIZEBOX and WS_MAXIMIZEBOX share their values with
// WS_GROUP and WS_TABSTOP, which mean those only on a control.
void askForFrame(Fl_Window& window, DWORD style) {
    struct MotifHints {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    };
    constexpr unsigned long kFunctions = 1, kDecorations = 2;
    constexpr unsigned long kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
    constexpr unsigned long kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinimizeBox = 32,
                            kMaximizeBox = 64;
    MotifHints hints{kFunctions | kDecorations, kMove, kBorder, 0, 0};
    if ((style & WS_CAPTION) == WS_CAPTION) hints.decorations |= kTitle;
    if (style & WS_SYSMENU) {
        hints.functions |= kClose;
        hints.decorations |= kMenu;
    }
    if (style & WS_MINIMIZEBOX) {
        hints.functions |= kMinimize;
        hints.decorations |= kMinimizeBox;
    }
    if (style & WS_MAXIMIZEBOX) {
        hints.functions |= kMaximize;
        hints.decorations |= kMaximizeBox;
    }
    if (style & WS_THICKFRAME) {
        hints.functions |= kResize;
        hints.decorations |= kResizeHandle;
    }
    const Atom atom = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(&window), atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

// Whether a window manager has announced itself on the screen.
bool windowManagerRuns() {
    const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &left, &data);
    if (data) XFree(data);
    return status == Success && type == XA_WINDOW && count == 1;
}

}  // namespace

Dialog::Dialog(const DialogTemplate& source, DLGPROC procedure)
    : procedure_(procedure), style_(source.style), caption_(source.caption) {}

// The window goes first: it deletes the widgets, and a widget may still
// reach its control (an event sent while the window is hidden or a widget
// deleted) until then.
Dialog::~Dialog() {
    if (focusedWindow() && &findWindow(focusedWindow())->dialog() == this) noteFocus(nullptr);
    window_.reset();
    controls_.clear();
}

std::unique_ptr<Dialog> Dialog::create(const DialogTemplate& source, const MenuTemplate* menu, DLGPROC procedure,
                                       std::string& problem) {
    std::unique_ptr<Dialog> dialog(new Dialog(source, procedure));
    const int menuHeight = menu ? scaled(kMenuBarHeight) : 0;
    dialog->window_ = std::make_unique<DialogWindow>(*dialog, horizontalPixels(source.x), verticalPixels(source.y),
                                                     horizontalPixels(source.width),
                                                     verticalPixels(source.height) + menuHeight);
    Fl_Window& window = *dialog->window_;
    if (!(source.style & WS_THICKFRAME)) window.size_range(window.w(), window.h(), window.w(), window.h());
    window.xclass("tarvek");
    dialog->setCaption(source.caption);
    if (menu) dialog->buildMenu(*menu);
    const bool built = dialog->addControls(source, problem);
    window.end();
    if (!built) return nullptr;
    if (source.style & WS_DISABLED) window.deactivate();
    return dialog;
}

Fl_Widget& Dialog::widget() { return *window_; }
Fl_Window& Dialog::window() { return *window_; }

void Dialog::setCaption(std::string_view caption) {
    caption_ = caption;
    captionUtf8_ = utf8FromCp1252(caption_);
    window_->label(captionUtf8_.c_str());
}

// The window manager gets every icon the window has (the X property
// _NET_WM_ICON holds them all) and picks the size it draws.
LRESULT Dialog::setIcon(WPARAM which, HICON icon) {
    if (which != ICON_SMALL && which != ICON_BIG) return 0;
    const HICON previous = icons_[which];
    icons_[which] = icon;
    const Fl_RGB_Image* images[2];
    int count = 0;
    for (HICON each : icons_)
        if (each) images[count++] = reinterpret_cast<const Fl_RGB_Image*>(each);
    window_->icons(images, count);
    return reinterpret_cast<LRESULT>(previous);
}

// A window manager reads a window's frame hints when it takes the window
// on, and need not read them again. FLTK maps the window as it makes it,
// before the hints can be set; so, under a manager, the window is
// withdrawn and mapped again with them, the first time it is shown.
void Dialog::show() {
    const bool first = !window_->shown();
    window_->show();
    askForFrame(*window_, style_);
    if (first && windowManagerRuns()) {
        XWithdrawWindow(fl_display, fl_xid(window_.get()), fl_screen);
        XMapWindow(fl_display, fl_xid(window_.get()));
        XFlush(fl_display);
    }
    if (pendingFocus_) pendingFocus_->widget().take_focus();
    pendingFocus_ = nullptr;
}

bool Dialog::shown() const { return window_->shown(); }

void Dialog::retire() {
    window_->hide();
    for (auto& control : controls_) control->retireHandle();
    retireHandle();
}

// ============================================================================
// [SECTION] Building: menu bar and controls
// ============================================================================

namespace {

void menuPicked(Fl_Widget* bar, void* id) {
    auto& dialog = *static_cast<Dialog*>(bar->user_data());
    dialog.command(static_cast<int>(reinterpret_cast<std::intptr_t>(id)), 0, nullptr);
}

// Counts the FLTK menu items a pop-up needs: its items, nested pop-ups with
// their own, and the terminator.
std::size_t itemCount(const std::vector<MenuItemTemplate>& items) {
    std::size_t count = 1;
    for (const auto& item : items) count += item.popup ? 1 + itemCount(item.items) : 1;
    return count;
}

void appendItems(const std::vector<MenuItemTemplate>& items, std::vector<std::string>& labels,
                 std::vector<Fl_Menu_Item>& out) {
    for (const auto& item : items) {
        labels.push_back(utf8FromCp1252(item.text));
        Fl_Menu_Item entry{};
        entry.label(labels.back().c_str());
        entry.labelfont(kDialogFont);
        entry.labelsize(dialogFontSize());
        if (item.popup) {
            entry.flags = FL_SUBMENU;
            out.push_back(entry);
            appendItems(item.items, labels, out);
        } else {
            entry.callback(menuPicked, reinterpret_cast<void*>(static_cast<std::intptr_t>(item.id)));
            out.push_back(entry);
        }
    }
    out.push_back(Fl_Menu_Item{});
}

}  // namespace

// The menu bar above the client area. Its texts keep their '&', drawn
// underlined; Alt with the letter opens the pop-up.
void Dialog::buildMenu(const MenuTemplate& menu) {
    const std::size_t count = itemCount(menu.items);
    menuLabels_.reserve(count);  // the items point into the labels: no reallocation
    menuItems_.reserve(count);
    appendItems(menu.items, menuLabels_, menuItems_);
    menuBar_ = createMenuBar(0, 0, window_->w(), scaled(kMenuBarHeight));
    menuBar_->box(FL_FLAT_BOX);
    menuBar_->textfont(kDialogFont);
    menuBar_->textsize(dialogFontSize());
    menuBar_->user_data(this);
    menuBar_->clear_visible_focus();
    menuBar_->menu(menuItems_.data());
}

bool Dialog::addControls(const DialogTemplate& source, std::string& problem) {
    const int top = menuBar_ ? menuBar_->h() : 0;
    for (const ControlTemplate& c : source.controls) {
        const PixelRect rect{horizontalPixels(c.x), top + verticalPixels(c.y), horizontalPixels(c.width),
                             verticalPixels(c.height)};
        std::unique_ptr<Control> control = createControl(*this, c, rect, problem);
        if (!control) return false;
        if (!(c.style & WS_VISIBLE)) control->widget().hide();
        if (c.style & WS_DISABLED) control->widget().deactivate();
        controls_.push_back(std::move(control));
    }
    return true;
}

Control* Dialog::control(int id) const {
    const auto found = std::find_if(controls_.begin(), controls_.end(), [id](const auto& c) { return c->id() == id; });
    return found == controls_.end() ? nullptr : found->get();
}

// ============================================================================
// [SECTION] The dialog procedure and its defaults
// ============================================================================

INT_PTR Dialog::callProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!procedure_) return FALSE;
    ++procDepth_;
    const INT_PTR result = procedure_(handle(), message, wParam, lParam);
    --procDepth_;
    return result;
}

void Dialog::initialize(LPARAM initParam) {
    const std::vector<Control*> stops = focusOrder(true);
    Control* first = stops.empty() ? nullptr : stops.front();
    const HWND firstHandle = first ? first->handle() : nullptr;
    if (callProcedure(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstHandle), initParam) && first) focus(*first);
}

// What the dialog manager does after the procedure: a procedure that did
// not handle WM_CLOSE is posted IDCANCEL, as for the Escape key.
LRESULT Dialog::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const INT_PTR handled = callProcedure(message, wParam, lParam);
    if (handled) return handled;
    switch (message) {
    case WM_SETTEXT:
        setCaption(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXT: return copyTextOut(caption_, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(caption_.size());
    case WM_CLOSE: postMessage(handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return 0;
    case WM_SETICON: return setIcon(wParam, reinterpret_cast<HICON>(lParam));
    default: return 0;
    }
}

void Dialog::command(int id, WORD code, HWND control) {
    callProcedure(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void Dialog::end(INT_PTR result) {
    ended_ = true;
    result_ = result;
}

// ============================================================================
// [SECTION] Focus and keyboard
// ============================================================================

bool Dialog::focus(Control& control) {
    Fl_Widget& widget = control.widget();
    // Labels and group boxes take no focus here: FLTK could not show it.
    if (!widget.active_r() || !widget.visible() || !widget.visible_focus()) return false;
    if (shown()) {
        if (!widget.take_focus()) return false;
    } else {
        pendingFocus_ = &control;
    }
    noteFocus(control.handle());
    return true;
}

Control* Dialog::focusedControl() const {
    const HWND handle = focusedWindow();
    const auto found = std::find_if(controls_.begin(), controls_.end(), [handle](const auto& c) { return c->handle() == handle; });
    return found == controls_.end() ? nullptr : found->get();
}

// The controls the keyboard can reach, in template order: those with a tab
// stop for Tab, or those of the focused control's group (WS_GROUP starts a
// group) for the arrow keys.
std::vector<Control*> Dialog::focusOrder(bool tabStopsOnly) const {
    std::vector<Control*> order;
    const Control* current = focusedControl();
    for (const auto& c : controls_) {
        if (!tabStopsOnly && (c->style() & WS_GROUP)) {
            if (std::find(order.begin(), order.end(), current) != order.end()) break;
            order.clear();
        }
        const bool reachable = c->widget().active_r() && c->widget().visible() && c->widget().visible_focus();
        if (reachable && (!tabStopsOnly || (c->style() & WS_TABSTOP))) order.push_back(c.get());
    }
    return order;
}

// Moves the focus `step` places (1 or -1) along the focus order, wrapping.
// An edit reached with Tab has all its text selected, as on Windows.
void Dialog::moveFocus(int step, bool tabStopsOnly) {
    const std::vector<Control*> order = focusOrder(tabStopsOnly);
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), focusedControl());
    const int count = static_cast<int>(order.size());
    const int from = at == order.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - order.begin());
    Control& next = *order[((from + step) % count + count) % count];
    if (!focus(next)) return;
    if (auto* input = dynamic_cast<Fl_Input*>(&next.widget())) input->position(input->size(), 0);
}

bool Dialog::dialogKey() {
    const int key = Fl::event_key();
    const int state = Fl::event_state();
    const bool plain = !(state & (FL_CTRL | FL_ALT | FL_META));
    if (key == FL_Tab && plain) {
        moveFocus(state & FL_SHIFT ? -1 : 1, true);
    } else if ((key == FL_Enter || key == FL_KP_Enter) && plain) {
        command(IDOK, BN_CLICKED, nullptr);
    } else if (key == FL_Escape && plain) {
        command(IDCANCEL, BN_CLICKED, nullptr);
    } else if (key == FL_F + 4 && (state & FL_ALT)) {
        handleMessage(WM_CLOSE, 0, 0);
    } else if (key == FL_Up || key == FL_Down || key == FL_Left || key == FL_Right) {
        // Arrows never wander off geometrically: a control that uses them has
        // them; otherwise they move within the group, in template order.
        const Control* current = focusedControl();
        if (plain && current && !current->wantsArrows())
            moveFocus(key == FL_Down || key == FL_Right ? 1 : -1, false);
    } else {
        return false;
    }
    return true;
}

}  // namespace tarvek::layer
