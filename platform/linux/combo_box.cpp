// combo_box.cpp - the drop-down list: its entries, its selection, the
// closed control and the open list.
#include "combo_box.h"

#include "dialog.h"
#include "layer.h"
#include "list_order.h"
#include "text_encoding.h"
#include "window_styles.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvek::layer {
namespace {

class ComboBoxControl;

class DropListWidget final : public Fl_Widget {
public:
    DropListWidget(ComboBoxControl& control, const PixelRect& r) : Fl_Widget(r.x, r.y, r.width, r.height), control_(control) {
        box(FL_DOWN_BOX);
        color(FL_WHITE);
        labelfont(kDialogFont);
        labelsize(dialogFontSize());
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
          sorted_((source.style & CBS_SORT) != 0),
          widget_(*new DropListWidget(*this, {rect.x, rect.y, rect.width, std::min(rect.height, scaled(kClosedListHeight))})) {}

    Fl_Widget& widget() override { return widget_; }
    std::string text() const override { return selection_ >= 0 ? entries_[selection_] : std::string(); }
    const std::vector<std::string>& entries() const { return entries_; }
    int selection() const { return selection_; }

    // The user's choice of entry `index`: CBN_SELCHANGE when it changes.
    void choose(int index) {
        if (index < 0 || index >= count() || index == selection_) return;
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
        case CB_GETLBTEXT: return validIndex(wParam) && lParam ? copyEntry(entries_[wParam], lParam) : CB_ERR;
        case CB_GETLBTEXTLEN: return validIndex(wParam) ? static_cast<LRESULT>(entries_[wParam].size()) : CB_ERR;
        default: return 0;
        }
    }

private:
    int count() const { return static_cast<int>(entries_.size()); }
    bool validIndex(WPARAM index) const { return index < entries_.size(); }

    void select(int index) {
        selection_ = index;
        widget_.redraw();
    }

    // Where a sorted list puts an entry: after the entries that sort before
    // it or equal to it.
    LRESULT add(std::string entry) {
        auto at = entries_.end();
        if (sorted_)
            at = std::upper_bound(entries_.begin(), entries_.end(), entry, [](const std::string& a, const std::string& b) {
                return compareListEntries(a, b) < 0;
            });
        const int index = static_cast<int>(at - entries_.begin());
        entries_.insert(at, std::move(entry));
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

    bool sorted_;
    std::vector<std::string> entries_;
    int selection_ = -1;
    DropListWidget& widget_;
};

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
    const int cx = bx + button / 2, cy = by + (h() - 4) / 2;
    fl_polygon(cx - 4, cy - 2, cx + 4, cy - 2, cx, cy + 2);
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
    default:
        return 0;
    }
}

// Keys of a focused, closed list, as on Windows: Up/Left and Down/Right
// move the selection by one, Home and End to the ends, a letter to the next
// entry that starts with it; Alt+Up, Alt+Down and F4 open the list.
bool DropListWidget::handleKey() {
    const int key = Fl::event_key();
    const int selection = control_.selection();
    const int last = static_cast<int>(control_.entries().size()) - 1;
    const bool alt = Fl::event_state(FL_ALT) != 0;
    if (key == FL_F + 4 || (alt && (key == FL_Up || key == FL_Down))) {
        openList();
        return true;
    }
    if (Fl::event_state(FL_CTRL | FL_ALT | FL_META)) return false;
    if (key == FL_Up || key == FL_Left) {
        control_.choose(selection < 0 ? 0 : selection - 1);
    } else if (key == FL_Down || key == FL_Right) {
        control_.choose(selection + 1);
    } else if (key == FL_Home) {
        control_.choose(0);
    } else if (key == FL_End) {
        control_.choose(last);
    } else if (Fl::event_length() == 1 && static_cast<unsigned char>(Fl::event_text()[0]) > ' ') {
        const std::string typed = cp1252FromUtf8(Fl::event_text());
        for (int step = 1; step <= last + 1; ++step) {
            const int index = (selection + step) % (last + 1);
            const std::string& entry = control_.entries()[index];
            if (!entry.empty() && std::tolower(static_cast<unsigned char>(entry[0])) ==
                                      std::tolower(static_cast<unsigned char>(typed[0]))) {
                control_.choose(index);
                break;
            }
        }
        return true;
    } else {
        return false;
    }
    return true;
}

// The open list: one menu item per entry, under the closed control.
void DropListWidget::openList() {
    const auto& entries = control_.entries();
    if (entries.empty()) return;
    std::vector<std::string> labels;
    labels.reserve(entries.size());
    for (const std::string& entry : entries) {
        std::string label;
        for (char c : utf8FromCp1252(entry)) label += c == '&' ? std::string("&&") : std::string(1, c);
        labels.push_back(std::move(label));
    }
    std::vector<Fl_Menu_Item> items(entries.size() + 1, Fl_Menu_Item{});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        items[i].label(labels[i].c_str());
        items[i].labelfont(kDialogFont);
        items[i].labelsize(dialogFontSize());
    }
    const Fl_Menu_Item* picked = items[0].pulldown(x(), y(), w(), h(), nullptr, nullptr);
    if (picked) control_.choose(static_cast<int>(picked - items.data()));
}

}  // namespace

std::unique_ptr<Control> createComboBox(Dialog& owner, const ControlTemplate& source, const PixelRect& rect) {
    return std::make_unique<ComboBoxControl>(owner, source, rect);
}

}  // namespace tarvek::layer
