// menu_bar.cpp - the dialog's menu bar and its pop-up menus, run as on
// Windows.
//
// FLTK draws the bar's titles; the pop-ups are our own, because FLTK's open
// with nothing highlighted from the keyboard, stop at the ends instead of
// wrapping and take Tab as Down.
//
// [SECTION] The pop-up menu
// [SECTION] The bar
#include "menu_bar.h"

#include "layer.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>
#include <vector>

namespace tarvek::layer {
namespace {

// ============================================================================
// [SECTION] The pop-up menu
// ============================================================================

// The letter '&' marks in `text` (lower case), or 0.
char mnemonic(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        if (*c != '&') continue;
        if (c[1] == '&') {
            ++c;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c[1])));
    }
    return 0;
}

// How a pop-up ended.
enum class MenuEnd { Closed, Chosen, Previous, Next, OtherTitle, CloseDialog };

// Where each title of the bar lies, in the bar's window: as FLTK lays them.
struct TitlePlace {
    const Fl_Menu_Item* title;
    int x, w;
};

std::vector<TitlePlace> titlePlaces(const Fl_Menu_Bar& bar) {
    std::vector<TitlePlace> places;
    int x = bar.x() + 6;
    for (const Fl_Menu_Item* m = bar.menu(); m && m->text; m = m->next()) {
        const int w = m->measure(nullptr, &bar) + 16;
        places.push_back({m, x, w});
        x += w;
    }
    return places;
}

// One open pop-up under a title: its items in rows, one highlighted or
// none. Keys as in a Windows menu: Up and Down move and wrap, Home and End
// go to the ends, Return or Space chooses the highlighted item, an item's
// underlined letter chooses it (with several, moves to the next), Left and
// Right go to the neighbouring menu, Escape or Alt closes, Alt+F4 closes
// the window; Tab does nothing. A click on an item chooses it, on another
// title opens that menu, on its own title or anywhere else closes; the
// pointer going over another title opens that one.
class MenuPopup final : public Fl_Menu_Window {
public:
    MenuPopup(Fl_Menu_Bar& bar, const TitlePlace& place, bool highlightFirst);
    MenuEnd run();
    const Fl_Menu_Item* chosen() const { return current_ >= 0 ? items_[current_] : nullptr; }
    int otherTitle() const { return otherTitle_; }
    int handle(int event) override;
    void draw() override;

private:
    int count() const { return static_cast<int>(items_.size()); }
    int rowAt(int xRoot, int yRoot) const;
    int titleAt(int xRoot, int yRoot) const;
    void highlight(int row) {
        if (row != current_) redraw();
        current_ = row;
    }
    void finish(MenuEnd how) {
        end_ = how;
        open_ = false;
    }
    bool handleKey();
    bool chooseByLetter(char letter);
    int handleMouse(int event);

    Fl_Menu_Bar& bar_;
    const Fl_Menu_Item* title_;
    std::vector<const Fl_Menu_Item*> items_;
    std::vector<TitlePlace> titles_;
    int rowHeight_;
    int current_ = -1;
    int otherTitle_ = -1;
    bool open_ = true;
    MenuEnd end_ = MenuEnd::Closed;
};

constexpr int kTextLeft = 20, kTextRight = 20;

MenuPopup::MenuPopup(Fl_Menu_Bar& bar, const TitlePlace& place, bool highlightFirst)
    : Fl_Menu_Window(0, 0, 1, 1), bar_(bar), title_(place.title), titles_(titlePlaces(bar)) {
    set_override();
    set_menu_window();
    Fl_Group::end();
    for (const Fl_Menu_Item* m = title_ + 1; m && m->text; m = m->next())
        if (m->visible()) items_.push_back(m);
    fl_font(bar.textfont(), bar.textsize());
    rowHeight_ = fl_height() + scaled(6);
    int width = 0;
    for (const Fl_Menu_Item* m : items_) {
        int w = 0, h = 0;
        fl_measure(m->label(), w, h, 1);
        width = std::max(width, w);
    }
    width += scaled(kTextLeft + kTextRight) + 4;
    const int height = count() * rowHeight_ + 4;
    const Fl_Window* window = bar.window();
    int x = (window ? window->x_root() : 0) + place.x;
    int y = (window ? window->y_root() : 0) + bar.y() + bar.h();
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, x, y);
    x = std::max(sx, std::min(x, sx + sw - width));
    if (y + height > sy + sh) y = std::max(sy, y - bar.h() - height);
    resize(x, y, width, height);
    if (highlightFirst && !items_.empty()) current_ = 0;
}

// The menu closes as the open list does when another window takes the
// focus.
MenuEnd MenuPopup::run() {
    show();
    Fl::grab(this);
    ::Window focusAtOpen = None, focus = None;
    int revert = 0;
    XGetInputFocus(fl_display, &focusAtOpen, &revert);
    while (open_ && shown()) {
        Fl::wait(0.2);
        XGetInputFocus(fl_display, &focus, &revert);
        if (focus != focusAtOpen && focus != fl_xid(this)) finish(MenuEnd::Closed);
    }
    Fl::grab(nullptr);
    hide();
    return end_;
}

void MenuPopup::draw() {
    fl_draw_box(FL_UP_BOX, 0, 0, w(), h(), FL_BACKGROUND_COLOR);
    fl_font(bar_.textfont(), bar_.textsize());
    const char shortcuts = fl_draw_shortcut;
    fl_draw_shortcut = 1;  // the '&' letters underlined
    for (int row = 0; row < count(); ++row) {
        const int y = 2 + row * rowHeight_;
        const bool lit = row == current_;
        fl_color(lit ? FL_SELECTION_COLOR : FL_BACKGROUND_COLOR);
        fl_rectf(2, y, w() - 4, rowHeight_);
        fl_color(lit ? FL_WHITE : FL_FOREGROUND_COLOR);
        fl_draw(items_[row]->label(), 2 + scaled(kTextLeft), y, w() - 4 - scaled(kTextLeft + kTextRight), rowHeight_,
                FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
    }
    fl_draw_shortcut = shortcuts;
}

int MenuPopup::rowAt(int xRoot, int yRoot) const {
    const int x = xRoot - x_root(), y = yRoot - y_root() - 2;
    if (x < 2 || x >= w() - 2 || y < 0 || y >= count() * rowHeight_) return -1;
    return y / rowHeight_;
}

int MenuPopup::titleAt(int xRoot, int yRoot) const {
    const Fl_Window* window = bar_.window();
    if (!window) return -1;
    const int x = xRoot - window->x_root(), y = yRoot - window->y_root();
    if (y < bar_.y() || y >= bar_.y() + bar_.h()) return -1;
    for (std::size_t i = 0; i < titles_.size(); ++i)
        if (x >= titles_[i].x && x < titles_[i].x + titles_[i].w) return static_cast<int>(i);
    return -1;
}

bool MenuPopup::chooseByLetter(char letter) {
    std::vector<int> rows;
    for (int row = 0; row < count(); ++row)
        if (mnemonic(items_[row]->label()) == letter) rows.push_back(row);
    if (rows.empty()) return false;
    if (rows.size() == 1) {
        highlight(rows.front());
        finish(MenuEnd::Chosen);
        return true;
    }
    const auto next = std::find_if(rows.begin(), rows.end(), [&](int row) { return row > current_; });
    highlight(next == rows.end() ? rows.front() : *next);
    return true;
}

bool MenuPopup::handleKey() {
    const int key = Fl::event_key();
    const bool alt = Fl::event_state(FL_ALT) != 0;
    const int last = count() - 1;
    if (key == FL_F + 4 && alt) {
        finish(MenuEnd::CloseDialog);
    } else if (key == FL_Escape || key == FL_Alt_L || key == FL_Alt_R || key == FL_F + 10) {
        finish(MenuEnd::Closed);
    } else if (key == FL_Down && last >= 0) {
        highlight(current_ >= last ? 0 : current_ + 1);
    } else if (key == FL_Up && last >= 0) {
        highlight(current_ <= 0 ? last : current_ - 1);
    } else if (key == FL_Home && last >= 0) {
        highlight(0);
    } else if (key == FL_End && last >= 0) {
        highlight(last);
    } else if (key == FL_Left) {
        finish(MenuEnd::Previous);
    } else if (key == FL_Right) {
        finish(MenuEnd::Next);
    } else if (key == FL_Enter || key == FL_KP_Enter || key == ' ') {
        finish(current_ >= 0 ? MenuEnd::Chosen : MenuEnd::Closed);
    } else if (key < 128 && std::isalnum(key)) {
        chooseByLetter(static_cast<char>(std::tolower(key)));
    }
    return true;  // the menu has the keyboard: nothing reaches the dialog
}

int MenuPopup::handleMouse(int event) {
    const int xRoot = Fl::event_x_root(), yRoot = Fl::event_y_root();
    const int row = rowAt(xRoot, yRoot), title = titleAt(xRoot, yRoot);
    const int own = static_cast<int>(std::find_if(titles_.begin(), titles_.end(),
                                                  [&](const TitlePlace& t) { return t.title == title_; }) -
                                     titles_.begin());
    switch (event) {
    case FL_PUSH:
        if (row >= 0) {
            highlight(row);
        } else if (title >= 0 && title != own) {
            otherTitle_ = title;
            finish(MenuEnd::OtherTitle);
        } else {
            finish(MenuEnd::Closed);
        }
        return 1;
    case FL_MOVE:
    case FL_DRAG:
        if (row >= 0) highlight(row);
        if (title >= 0 && title != own) {
            otherTitle_ = title;
            finish(MenuEnd::OtherTitle);
        }
        return 1;
    case FL_RELEASE:
        if (row >= 0) {
            highlight(row);
            finish(MenuEnd::Chosen);
        }
        return 1;
    default:
        return 0;
    }
}

int MenuPopup::handle(int event) {
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        return handleKey() ? 1 : 0;
    case FL_PUSH:
    case FL_DRAG:
    case FL_MOVE:
    case FL_RELEASE:
        return handleMouse(event);
    default:
        return Fl_Menu_Window::handle(event);
    }
}

// ============================================================================
// [SECTION] The bar
// ============================================================================

// The bar: a click on a title opens its menu with nothing highlighted, Alt
// with a title's letter opens it with its first item highlighted (so
// Alt+F, Return chooses the first item). The open menu's title is drawn
// highlighted.
class MenuBar final : public Fl_Menu_Bar {
public:
    using Fl_Menu_Bar::Fl_Menu_Bar;
    int handle(int event) override;
    void draw() override;

private:
    void openMenus(int title, bool highlightFirst);
    void choose(const Fl_Menu_Item* item) {
        if (item && item->callback()) item->do_callback(this);
    }
    int open_ = -1;
};

void MenuBar::draw() {
    Fl_Menu_Bar::draw();
    if (open_ < 0) return;
    const std::vector<TitlePlace> titles = titlePlaces(*this);
    if (open_ < static_cast<int>(titles.size()))
        titles[open_].title->draw(titles[open_].x, y(), titles[open_].w, h(), this, 1);
}

int MenuBar::handle(int event) {
    if (!menu() || !visible_r() || !active_r()) return Fl_Menu_Bar::handle(event);
    const std::vector<TitlePlace> titles = titlePlaces(*this);
    if (event == FL_PUSH) {
        const int x = Fl::event_x();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (x >= titles[i].x && x < titles[i].x + titles[i].w) {
                openMenus(static_cast<int>(i), false);
                return 1;
            }
        }
        return 1;
    }
    if (event == FL_SHORTCUT && Fl::event_state(FL_ALT) && !Fl::event_state(FL_CTRL | FL_META)) {
        const char letter = static_cast<char>(std::tolower(Fl::event_key() & 0xFF));
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (Fl::event_key() < 128 && mnemonic(titles[i].title->label()) == letter) {
                openMenus(static_cast<int>(i), true);
                return 1;
            }
        }
    }
    return Fl_Menu_Bar::handle(event);
}

// Runs the pop-ups from `title` until one is chosen from or all close;
// Left and Right go round the titles, each opening with its first item
// highlighted.
void MenuBar::openMenus(int title, bool highlightFirst) {
    const std::vector<TitlePlace> titles = titlePlaces(*this);
    const int count = static_cast<int>(titles.size());
    while (title >= 0 && title < count) {
        if (!titles[title].title->submenu()) {  // a command on the bar itself
            choose(titles[title].title);
            return;
        }
        open_ = title;
        redraw();
        Fl_Group* const building = Fl_Group::current();
        Fl_Group::current(nullptr);
        MenuPopup popup(*this, titles[title], highlightFirst);
        Fl_Group::current(building);
        const MenuEnd end = popup.run();
        open_ = -1;
        redraw();
        if (Fl_Window* w = window()) w->redraw();
        switch (end) {
        case MenuEnd::Chosen: choose(popup.chosen()); return;
        case MenuEnd::Previous: title = (title + count - 1) % count; highlightFirst = true; break;
        case MenuEnd::Next: title = (title + 1) % count; highlightFirst = true; break;
        case MenuEnd::OtherTitle: title = popup.otherTitle(); highlightFirst = false; break;
        case MenuEnd::CloseDialog:
            if (Fl_Window* w = window()) w->do_callback();
            return;
        case MenuEnd::Closed: return;
        }
    }
}

}  // namespace

Fl_Menu_Bar* createMenuBar(int x, int y, int w, int h) { return new MenuBar(x, y, w, h); }

}  // namespace tarvek::layer
