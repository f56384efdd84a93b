// combo_box.cpp - the drop-down list: its entries, its selection, the
// closed control and the open list.
//
// [SECTION] The control: entries, selection, messages
// [SECTION] The closed list
// [SECTION] The open list
// [SECTION] Factory
#include "combo_box.h"

#include "dialog.h"
#include "layer.h"
#include "list_entries.h"
#include "text_encoding.h"
#include "window_styles.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarvek::layer {
namespace {

// ============================================================================
// [SECTION] The control: entries, selection, messages
// ============================================================================

class ComboBoxControl;

class DropListWidget final : public Fl_Widget {
public:
    DropListWidget(ComboBoxControl& control, const PixelRect& r) : Fl_Widget(r.x, r.y, r.width, r.height), control_(control) {
        box(FL_DOWN_BOX);
        color(FL_WHITE);
        useDialogFont(*this);
    }
    void draw() override;
    int handle(int event) override;

private:
    bool handleKey();
    void openList();
    ComboBoxControl& control_;
};

// The closed height of a drop-down list: one line of the dialog font and
// the frame. The template's height is the height with the list open.
constexpr int kClosedListHeight = 21;

class ComboBoxControl final : public Control {
public:
    ComboBoxControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect)
        : Control(owner, source),
          entries_((source.style & CBS_SORT) != 0),
          droppedHeight_(rect.height),
          widget_(*new DropListWidget(*this, {rect.x, rect.y, rect.width, std::min(rect.height, scaled(kClosedListHeight))})) {}

    Fl_Widget& widget() override { return widget_; }
    std::string text() const override { return selection_ >= 0 ? entries_.at(selection_) : std::string(); }
    const ListEntries& entries() const { return entries_; }
    int count() const { return entries_.size(); }
    int selection() const { return selection_; }
    // The height of the control with its list open, from the template.
    int droppedHeight() const { return droppedHeight_; }

    // The user's choice of entry `index` (nothing for an index outside the
    // list): CBN_SELCHANGE whether or not the selection changes, as the
    // list does on Windows for the keys and the wheel that move through it,
    // a character and a click; with `onlyIfChanged`, as for Enter in the
    // open list, only when it changes.
    void choose(int index, bool onlyIfChanged = false) {
        if (index < 0 || index >= count() || (onlyIfChanged && index == selection_)) return;
        select(index);
        notify(CBN_SELCHANGE);
    }

    // WM_SETTEXT cannot pick an entry of a drop-down list.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT) return CB_ERR;
        return Control::handleMessage(message, wParam, lParam);
    }

protected:
    void setText(std::string_view) override {}
    LRESULT kindMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case CB_ADDSTRING: return lParam ? add(reinterpret_cast<const char*>(lParam)) : CB_ERR;
        case CB_RESETCONTENT:
            entries_.clear();
            select(-1);
            return 0;
        case CB_SETCURSEL: return setSelection(wParam);
        case CB_GETCURSEL: return selection_ >= 0 ? selection_ : CB_ERR;
        case CB_GETCOUNT: return count();
        case CB_GETLBTEXT: return validIndex(wParam) && lParam ? copyEntry(entry(wParam), lParam) : CB_ERR;
        case CB_GETLBTEXTLEN: return validIndex(wParam) ? static_cast<LRESULT>(entry(wParam).size()) : CB_ERR;
        default: return 0;
        }
    }

private:
    bool validIndex(WPARAM index) const { return index < static_cast<std::size_t>(count()); }
    const std::string& entry(WPARAM index) const { return entries_.at(static_cast<int>(index)); }

    void select(int index) {
        selection_ = index;
        widget_.redraw();
    }

    // The selection stays on its entry when one is put before it.
    LRESULT add(std::string text) {
        const int index = entries_.add(std::move(text));
        if (selection_ >= index) ++selection_;
        widget_.redraw();
        return index;
    }

    // An index outside the list (-1 included) clears the selection and
    // gives CB_ERR, as Windows documents it.
    LRESULT setSelection(WPARAM wParam) {
        const auto index = static_cast<std::intptr_t>(wParam);
        if (index < 0 || index >= count()) {
            select(-1);
            return CB_ERR;
        }
        select(static_cast<int>(index));
        return index;
    }

    static LRESULT copyEntry(const std::string& entry, LPARAM buffer) {
        std::memcpy(reinterpret_cast<char*>(buffer), entry.c_str(), entry.size() + 1);
        return static_cast<LRESULT>(entry.size());
    }

    ListEntries entries_;
    int selection_ = -1;
    int droppedHeight_;
    DropListWidget& widget_;
};

// ============================================================================
// [SECTION] The closed list
// ============================================================================

void DropListWidget::draw() {
    const int button = h() - 4;
    draw_box(box(), active_r() ? color() : FL_BACKGROUND_COLOR);
    const int tx = x() + 3, ty = y() + 3, tw = w() - 6 - button, th = h() - 6;
    // The focus shows as the selected entry highlighted, or with no entry
    // selected, as a dotted frame.
    const std::string text = control_.text();
    const bool focused = Fl::focus() == this && !text.empty();
    if (focused) {
        fl_color(FL_SELECTION_COLOR);
        fl_rectf(tx, ty, tw, th);
    } else if (Fl::focus() == this) {
        draw_focus(FL_FLAT_BOX, tx, ty, tw, th);
    }
    fl_font(labelfont(), labelsize());
    fl_color(!active_r() ? fl_inactive(FL_FOREGROUND_COLOR) : focused ? FL_WHITE : FL_FOREGROUND_COLOR);
    drawControlText(text, tx + 2, ty, tw - 4, th, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, false);
    const int bx = x() + w() - 2 - button, by = y() + 2;
    fl_draw_box(FL_UP_BOX, bx, by, button, h() - 4, FL_BACKGROUND_COLOR);
    fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
    const int cx = bx + button / 2, cy = by + (h() - 4) / 2, arrow = scaled(4);
    fl_polygon(cx - arrow, cy - arrow / 2, cx + arrow, cy - arrow / 2, cx, cy + arrow / 2);
}

int DropListWidget::handle(int event) {
    if (event == FL_FOCUS) noteFocus(control_.handle());
    switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
        redraw();
        return 1;
    case FL_PUSH:
        if (Fl::visible_focus()) take_focus();
        openList();
        return 1;
    case FL_KEYBOARD:
        return handleKey() ? 1 : 0;
    case FL_MOUSEWHEEL:
        // The wheel over the focused list steps through it, as the keys do.
        if (Fl::focus() != this || Fl::event_dy() == 0 || control_.count() == 0) return 0;
        control_.choose(std::clamp(control_.selection() + (Fl::event_dy() > 0 ? 1 : -1), 0, control_.count() - 1));
        return 1;
    default:
        return 0;
    }
}

int rowsInView(int count, int droppedHeight, int closedHeight, int rowHeight);
int dialogRowHeight();

// How far Page Up and Page Down move in the closed list: a page of the open
// list less one row. Without a display nothing is measured, and every
// entry counts as in view.
int closedPage(const ComboBoxControl& control, const Fl_Widget& closed) {
    if (!fl_display) return std::max(control.count() - 1, 1);
    return std::max(rowsInView(control.count(), control.droppedHeight(), closed.h(), dialogRowHeight()) - 1, 1);
}

// Keys of a focused, closed list, as on Windows: Up/Left and Down/Right
// move the selection by one, Page Up and Page Down by a page of the open
// list (to the ends where every entry fits), Home and End to the ends, a character to the
// next entry that starts with it (each character on its own: no search
// for what was typed before), each with CBN_SELCHANGE also where the
// selection stays (at an end, or the only entry with that letter); F4,
// Alt+Up and Alt+Down open the list. Alt+F4 is the dialog's.
bool DropListWidget::handleKey() {
    const int key = Fl::event_key();
    const int selection = control_.selection();
    const bool alt = Fl::event_state(FL_ALT) != 0;
    if ((key == FL_F + 4 && !Fl::event_state(FL_CTRL | FL_ALT | FL_META)) ||
        (alt && (key == FL_Up || key == FL_Down))) {
        openList();
        return true;
    }
    if (Fl::event_state(FL_CTRL | FL_ALT | FL_META)) return false;
    if (key == FL_Up || key == FL_Left) {
        control_.choose(std::max(selection - 1, 0));
    } else if (key == FL_Down || key == FL_Right) {
        control_.choose(std::min(selection + 1, control_.count() - 1));
    } else if (key == FL_Page_Up) {
        control_.choose(std::max(selection - closedPage(control_, *this), 0));
    } else if (key == FL_Page_Down) {
        control_.choose(std::min(std::max(selection, 0) + closedPage(control_, *this), control_.count() - 1));
    } else if (key == FL_Home) {
        control_.choose(0);
    } else if (key == FL_End) {
        control_.choose(control_.count() - 1);
    } else if (Fl::event_length() == 1 && static_cast<unsigned char>(Fl::event_text()[0]) > ' ') {
        control_.choose(control_.entries().nextStartingWith(selection, cp1252FromUtf8(Fl::event_text())[0]));
    } else {
        return false;
    }
    return true;
}

// ============================================================================
// [SECTION] The open list
// ============================================================================

// The open list: a pop-up window under the closed control, as wide as it,
// as high as the template's dropped-down height allows in whole rows (less
// when there are fewer entries), with a scroll bar when not every entry
// fits. One widget draws the rows in view, so opening takes the same time
// for any number of entries.
//
// The highlighted row follows the mouse and the keys. The keys that move
// (arrows, Page Up/Down, Home, End) choose as they go, each with
// CBN_SELCHANGE; Enter chooses the highlighted row; a click on a row
// chooses it and closes the list, with CBN_SELCHANGE even for the entry
// already selected; a character chooses the next entry starting with it
// and closes the list. Escape, F4 with nothing new highlighted, or a click
// outside closes it leaving the selection as it was when last chosen, so
// the closed control never shows an entry the dialog was not told about.
class OpenList final : public Fl_Menu_Window {
public:
    OpenList(ComboBoxControl& control, Fl_Widget& closed);

    // Shows the list and handles the user until it closes. Returns true
    // when Alt+F4 closed it: the dialog is to close too.
    bool run();

    int handle(int event) override;
    void draw() override;

private:
    int rowAt(int yRoot) const;  // -1: not on a row
    bool onRows(int xRoot, int yRoot) const;
    bool onBar(int xRoot, int yRoot) const;
    void highlight(int row);
    void scrollTo(int top);
    void keepInView(int row);
    void moveBy(int key);
    void close() { open_ = false; }
    bool handleKey();
    int handleMouse(int event);
    static void scrolled(Fl_Widget* bar, void* self);

    ComboBoxControl& control_;
    Fl_Scrollbar* bar_ = nullptr;
    int rowHeight_;
    int rows_;         // rows in view
    int top_ = 0;      // the first row in view
    int current_;      // the highlighted row, -1 for none
    bool open_ = true;
    bool pressed_ = false;  // the button went down on a row, or was dragged onto one
    bool altF4_ = false;
};

// The rows a list of `count` entries shows under a control of `closedHeight`
// whose template makes it `droppedHeight` high with the list open: whole
// rows of `rowHeight` inside a one-pixel frame, at least one.
int rowsInView(int count, int droppedHeight, int closedHeight, int rowHeight) {
    const int fit = (droppedHeight - closedHeight - 2) / rowHeight;
    return std::max(1, std::min(count, fit));
}

int dialogRowHeight() {
    fl_font(kDialogFont, dialogFontSize());
    return fl_height();
}

// Where the open list goes on the screen: under the control, or above it
// where the screen's work area ends first; where neither side has room for
// every row, on the side with more room, cut to the whole rows that fit.
// Left-aligned with the control, but kept on the screen when the window
// was dragged partly off it.
struct ListPlace {
    int x, y, rows;
};

ListPlace placeList(const Fl_Widget& closed, int rows, int rowHeight) {
    const Fl_Window* top = closed.window();
    const int xRoot = (top ? top->x_root() : 0) + closed.x();
    const int yRoot = (top ? top->y_root() : 0) + closed.y();
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, xRoot, yRoot);
    const int height = rows * rowHeight + 2;
    const int roomBelow = sy + sh - (yRoot + closed.h()), roomAbove = yRoot - sy;
    const bool below = height <= roomBelow || (height > roomAbove && roomBelow >= roomAbove);
    const int room = below ? roomBelow : roomAbove;
    if (height > room) rows = std::max(1, (room - 2) / rowHeight);
    const int fitted = rows * rowHeight + 2;
    const int x = std::max(sx, std::min(xRoot, sx + sw - closed.w()));
    return {x, below ? yRoot + closed.h() : yRoot - fitted, rows};
}

OpenList::OpenList(ComboBoxControl& control, Fl_Widget& closed)
    : Fl_Menu_Window(0, 0, closed.w(), 1),
      control_(control),
      rowHeight_(dialogRowHeight()),
      rows_(rowsInView(control.count(), control.droppedHeight(), closed.h(), rowHeight_)),
      current_(control.selection()) {
    // A pop-up, not a window the window manager frames, moves or places:
    // override-redirect, with the menu window type for compositors.
    set_override();
    set_menu_window();
    const ListPlace place = placeList(closed, rows_, rowHeight_);
    rows_ = place.rows;
    resize(place.x, place.y, closed.w(), rows_ * rowHeight_ + 2);
    box(FL_BORDER_BOX);
    color(FL_WHITE);
    if (control.count() > rows_) {
        const int barWidth = scaled(17);
        bar_ = new Fl_Scrollbar(w() - 1 - barWidth, 1, barWidth, h() - 2);
        bar_->type(FL_VERTICAL);
        bar_->linesize(1);
        bar_->callback(scrolled, this);
    }
    end();
    // The selected entry at the top, as far as the list goes.
    scrollTo(std::max(current_, 0));
}

// The window that has the input focus, as the X server sees it.
::Window inputFocus() {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    return focus;
}

// The list closes, leaving the selection as it is, when another window
// takes the focus (the window manager or another program activating one):
// the list belongs to the window that had it when it opened.
bool OpenList::run() {
    show();
    Fl::grab(this);
    const ::Window focusAtOpen = inputFocus();
    while (open_ && shown()) {
        Fl::wait(0.2);
        const ::Window focus = inputFocus();
        if (focus != focusAtOpen && focus != fl_xid(this)) close();
    }
    Fl::grab(nullptr);
    hide();
    return altF4_;
}

void OpenList::draw() {
    draw_box();
    const int width = w() - 2 - (bar_ ? bar_->w() : 0);
    fl_push_clip(1, 1, width, h() - 2);
    fl_font(kDialogFont, dialogFontSize());
    for (int row = 0; row < rows_ && top_ + row < control_.count(); ++row) {
        const int index = top_ + row, y = 1 + row * rowHeight_;
        const bool lit = index == current_;
        fl_color(lit ? FL_SELECTION_COLOR : FL_WHITE);
        fl_rectf(1, y, width, rowHeight_);
        fl_color(lit ? FL_WHITE : FL_FOREGROUND_COLOR);
        drawControlText(control_.entries().at(index), 3, y, width - 4, rowHeight_,
                        FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, false);
    }
    fl_pop_clip();
    if (bar_) draw_child(*bar_);
}

int OpenList::rowAt(int yRoot) const {
    const int y = yRoot - y_root() - 1;
    if (y < 0 || y >= rows_ * rowHeight_) return -1;
    const int index = top_ + y / rowHeight_;
    return index < control_.count() ? index : -1;
}

bool OpenList::onRows(int xRoot, int yRoot) const {
    const int x = xRoot - x_root();
    return x >= 1 && x < w() - 1 - (bar_ ? bar_->w() : 0) && rowAt(yRoot) >= 0;
}

bool OpenList::onBar(int xRoot, int yRoot) const {
    if (!bar_) return false;
    const int x = xRoot - x_root(), y = yRoot - y_root();
    return x >= bar_->x() && x < bar_->x() + bar_->w() && y >= bar_->y() && y < bar_->y() + bar_->h();
}

void OpenList::highlight(int row) {
    if (row == current_) return;
    current_ = row;
    redraw();
}

void OpenList::scrollTo(int top) {
    top_ = std::clamp(top, 0, std::max(0, control_.count() - rows_));
    if (bar_) bar_->value(top_, rows_, 0, control_.count());
    redraw();
}

void OpenList::keepInView(int row) {
    if (row < top_) scrollTo(row);
    else if (row >= top_ + rows_) scrollTo(row - rows_ + 1);
}

void OpenList::scrolled(Fl_Widget* bar, void* self) {
    auto& list = *static_cast<OpenList*>(self);
    list.top_ = static_cast<Fl_Scrollbar*>(bar)->value();
    list.redraw();
}

// Page Up and Page Down go to the first or last row in view, and from
// there a page further.
void OpenList::moveBy(int key) {
    const int last = control_.count() - 1, from = current_;
    int to = from;
    if (key == FL_Up || key == FL_Left) to = from < 0 ? 0 : from - 1;
    else if (key == FL_Down || key == FL_Right) to = from + 1;
    else if (key == FL_Home) to = 0;
    else if (key == FL_End) to = last;
    else if (key == FL_Page_Down) to = from == top_ + rows_ - 1 ? from + rows_ - 1 : top_ + rows_ - 1;
    else if (key == FL_Page_Up) to = from == top_ ? from - (rows_ - 1) : top_;
    to = std::clamp(to, 0, last);
    highlight(to);
    keepInView(to);
    control_.choose(to);
}

bool OpenList::handleKey() {
    const int key = Fl::event_key();
    const int state = Fl::event_state();
    if (key == FL_F + 4 && (state & FL_ALT)) {
        altF4_ = true;
        close();
    } else if (key == FL_Escape) {
        close();
    } else if (key == FL_Enter || key == FL_KP_Enter || key == FL_F + 4 ||
               ((state & FL_ALT) && (key == FL_Up || key == FL_Down))) {
        close();
        control_.choose(current_, true);
    } else if (state & (FL_CTRL | FL_ALT | FL_META)) {
        return false;
    } else if (key == FL_Up || key == FL_Down || key == FL_Left || key == FL_Right || key == FL_Home ||
               key == FL_End || key == FL_Page_Up || key == FL_Page_Down) {
        moveBy(key);
    } else if (Fl::event_length() == 1 && static_cast<unsigned char>(Fl::event_text()[0]) > ' ') {
        const int found = control_.entries().nextStartingWith(current_, cp1252FromUtf8(Fl::event_text())[0]);
        if (found >= 0) {
            close();
            control_.choose(found);
        }
    } else {
        return false;
    }
    return true;
}

// With the pointer grabbed, every click comes here, also outside the list,
// so places are worked out from the root coordinates.
int OpenList::handleMouse(int event) {
    const int xRoot = Fl::event_x_root(), yRoot = Fl::event_y_root();
    if (bar_ && Fl::pushed() == bar_) return Fl_Menu_Window::handle(event);
    switch (event) {
    case FL_PUSH:
        if (onBar(xRoot, yRoot)) return Fl_Menu_Window::handle(event);
        if (!onRows(xRoot, yRoot)) {
            close();
            return 1;
        }
        pressed_ = true;
        highlight(rowAt(yRoot));
        return 1;
    case FL_DRAG:
    case FL_MOVE:
        if (!onRows(xRoot, yRoot)) return 1;
        highlight(rowAt(yRoot));
        if (event == FL_DRAG) pressed_ = true;
        return 1;
    case FL_RELEASE:
        // The release of the click that opened the list chooses only when
        // the pointer was dragged onto a row.
        if (onRows(xRoot, yRoot) && pressed_) {
            close();
            control_.choose(rowAt(yRoot));
        }
        pressed_ = false;
        return 1;
    case FL_MOUSEWHEEL:
        scrollTo(top_ + 3 * Fl::event_dy());
        if (onRows(xRoot, yRoot)) highlight(rowAt(yRoot));
        return 1;
    default:
        return 0;
    }
}

int OpenList::handle(int event) {
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        return handleKey() ? 1 : 0;
    case FL_PUSH:
    case FL_DRAG:
    case FL_MOVE:
    case FL_RELEASE:
    case FL_MOUSEWHEEL:
        return handleMouse(event);
    default:
        return Fl_Menu_Window::handle(event);
    }
}

// Only over a dialog on screen: a hidden one (made for a test) has no
// place to open a list at.
void DropListWidget::openList() {
    Fl_Window* dialogWindow = window();
    if (control_.count() == 0 || !dialogWindow || !dialogWindow->shown()) return;
    // A top-level window: made outside any group being built.
    Fl_Group* const building = Fl_Group::current();
    Fl_Group::current(nullptr);
    OpenList list(control_, *this);
    Fl_Group::current(building);
    const bool closeDialog = list.run();
    // A choice made in the list changes other controls while the pop-up
    // still covers part of the window, and their damage then meets the
    // area the pop-up uncovers (once, at 192 dpi, a label kept its old text
    // under the new). The whole window is drawn again once the list is
    // gone, so nothing it covered or changed keeps an old look.
    dialogWindow->redraw();
    if (closeDialog) control_.dialog().handleMessage(WM_CLOSE, 0, 0);
}

}  // namespace

// ============================================================================
// [SECTION] Factory
// ============================================================================

std::unique_ptr<Control> createComboBox(Dialog& owner, const ControlTemplate& source, const PixelRect& rect) {
    return std::make_unique<ComboBoxControl>(owner, source, rect);
}

}  // namespace tarvek::layer
