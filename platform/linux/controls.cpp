// controls.cpp - edit, drop-down list, check box, group box and label.
//
// [SECTION] Shared: text, notifications, drawing
// [SECTION] Edit
// [SECTION] Drop-down list
// [SECTION] Check box
// [SECTION] Group box and label
// [SECTION] Factory
#include "controls.h"

#include "dialog.h"
#include "layer.h"
#include "list_order.h"
#include "text_encoding.h"
#include "window_styles.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarvek::layer {

// ============================================================================
// [SECTION] Shared: text, notifications, drawing
// ============================================================================

Control::Control(Dialog& owner, const ControlTemplate& source)
    : owner_(owner), id_(source.id), style_(source.style), exStyle_(source.exStyle) {}

LRESULT Control::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        setText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXT:
        return copyTextOut(text(), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(text().size());
    default:
        return kindMessage(message, wParam, lParam);
    }
}

LRESULT Control::kindMessage(UINT, WPARAM, LPARAM) { return 0; }

void Control::notify(WORD code) { owner_.command(id_, code, handle()); }

LRESULT copyTextOut(std::string_view text, WPARAM size, LPARAM buffer) {
    if (buffer == 0 || size == 0) return 0;
    const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
    char* out = reinterpret_cast<char*>(buffer);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<LRESULT>(count);
}

void drawControlText(std::string_view text, int x, int y, int w, int h, Fl_Align align, bool prefix) {
    const std::string utf8 = utf8FromCp1252(text);
    fl_draw_shortcut = prefix ? 1 : 0;
    fl_draw(utf8.c_str(), x, y, w, h, align, nullptr, 0);
    fl_draw_shortcut = 0;
}

namespace {

// A label type for FLTK's own widgets (the check box) that draws text as a
// Windows control does: '@' is an ordinary character, not a symbol.
constexpr Fl_Labeltype kControlLabel = FL_FREE_LABELTYPE;

void drawControlLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_draw(label->value, x, y, w, h, align, nullptr, 0);
}

void measureControlLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    fl_measure(label->value, w, h, 0);
}

void registerControlLabel() {
    static const bool registered = [] {
        Fl::set_labeltype(kControlLabel, drawControlLabel, measureControlLabel);
        return true;
    }();
    (void)registered;
}

// Gives a widget the dialog font.
template <class W>
void useDialogFont(W& widget) {
    widget.labelfont(kDialogFont);
    widget.labelsize(kDialogFontSize);
}

// The focus arriving at or leaving a widget of a control.
void noteFocusEvent(int event, Control& control) {
    if (event == FL_FOCUS) noteFocus(control.handle());
}

// Widgets are made with new because the dialog's FLTK window owns them and
// deletes them with itself; a control keeps a reference to its widget.

// ============================================================================
// [SECTION] Edit
// ============================================================================

class EditControl;

class EditWidget final : public Fl_Input {
public:
    EditWidget(EditControl& control, const PixelRect& r);
    int handle(int event) override;

private:
    EditControl& control_;
};

class EditControl final : public Control {
public:
    EditControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect)
        : Control(owner, source), widget_(*new EditWidget(*this, rect)) {
        widget_.callback(changedByUser, this);
        widget_.when(FL_WHEN_CHANGED);
        EditControl::setText(source.text);
    }
    Fl_Widget& widget() override { return widget_; }
    std::string text() const override { return cp1252FromUtf8(widget_.value()); }

    // Windows sends EN_UPDATE and EN_CHANGE for a text set by program too.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = Control::handleMessage(message, wParam, lParam);
        if (message == WM_SETTEXT) notifyChange();
        return result;
    }

protected:
    void setText(std::string_view text) override {
        widget_.value(utf8FromCp1252(text).c_str());
        widget_.position(0);
    }

private:
    void notifyChange() {
        notify(EN_UPDATE);
        notify(EN_CHANGE);
    }
    static void changedByUser(Fl_Widget*, void* self) { static_cast<EditControl*>(self)->notifyChange(); }

    EditWidget& widget_;
};

EditWidget::EditWidget(EditControl& control, const PixelRect& r)
    : Fl_Input(r.x, r.y, r.width, r.height), control_(control) {
    box(FL_DOWN_BOX);
    textfont(kDialogFont);
    textsize(kDialogFontSize);
}

int EditWidget::handle(int event) {
    noteFocusEvent(event, control_);
    return Fl_Input::handle(event);
}

// ============================================================================
// [SECTION] Drop-down list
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
          sorted_((source.style & CBS_SORT) != 0),
          widget_(*new DropListWidget(*this, {rect.x, rect.y, rect.width, std::min(rect.height, kClosedListHeight)})) {}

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
    noteFocusEvent(event, control_);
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
        items[i].labelsize(kDialogFontSize);
    }
    const Fl_Menu_Item* picked = items[0].pulldown(x(), y(), w(), h(), nullptr, nullptr);
    if (picked) control_.choose(static_cast<int>(picked - items.data()));
}

// ============================================================================
// [SECTION] Check box
// ============================================================================

class CheckBoxControl;

class CheckBoxWidget final : public Fl_Check_Button {
public:
    CheckBoxWidget(CheckBoxControl& control, const PixelRect& r);
    int handle(int event) override;

private:
    CheckBoxControl& control_;
};

class CheckBoxControl final : public Control {
public:
    CheckBoxControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect)
        : Control(owner, source),
          automatic_((source.style & BS_TYPE_MASK) == BS_AUTOCHECKBOX),
          widget_(*new CheckBoxWidget(*this, rect)) {
        widget_.callback(clickedByUser, this);
        CheckBoxControl::setText(source.text);
    }
    Fl_Widget& widget() override { return widget_; }
    std::string text() const override { return text_; }
    bool wantsArrows() const override { return false; }

protected:
    void setText(std::string_view text) override {
        text_ = text;
        widget_.copy_label(utf8FromCp1252(text_).c_str());
    }
    LRESULT kindMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == BM_GETCHECK) return widget_.value() ? BST_CHECKED : BST_UNCHECKED;
        if (message == BM_SETCHECK) widget_.value(wParam != BST_UNCHECKED);
        return 0;
    }

private:
    // FLTK has toggled the box; a plain (not automatic) check box leaves
    // its state to the dialog procedure, so the toggle is undone.
    static void clickedByUser(Fl_Widget*, void* self) {
        auto& control = *static_cast<CheckBoxControl*>(self);
        if (!control.automatic_) control.widget_.value(!control.widget_.value());
        control.notify(BN_CLICKED);
    }

    bool automatic_;
    std::string text_;
    CheckBoxWidget& widget_;
};

CheckBoxWidget::CheckBoxWidget(CheckBoxControl& control, const PixelRect& r)
    : Fl_Check_Button(r.x, r.y, r.width, r.height), control_(control) {
    registerControlLabel();
    labeltype(kControlLabel);
    useDialogFont(*this);
    when(FL_WHEN_RELEASE);
}

int CheckBoxWidget::handle(int event) {
    noteFocusEvent(event, control_);
    return Fl_Check_Button::handle(event);
}

// ============================================================================
// [SECTION] Group box and label
// ============================================================================

// Draws the text of a control that holds nothing but text.
class TextWidget : public Fl_Widget {
public:
    TextWidget(const PixelRect& r, const std::string& text) : Fl_Widget(r.x, r.y, r.width, r.height), text_(text) {
        useDialogFont(*this);
        clear_visible_focus();
    }
    // Labels and group boxes take no input: clicks go to what lies below.
    int handle(int) override { return 0; }

protected:
    void useTextColor() const { fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor())); }
    const std::string& text_;
};

class GroupBoxWidget final : public TextWidget {
public:
    using TextWidget::TextWidget;
    // A frame whose top edge runs through the middle of the caption.
    void draw() override {
        fl_font(labelfont(), labelsize());
        const int textHeight = fl_height();
        const int top = y() + textHeight / 2;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), color());
        if (text_.empty()) return;
        int tw = 0, th = 0;
        fl_measure(utf8FromCp1252(text_).c_str(), tw, th, 0);
        tw = std::min(tw, w() - 12);
        fl_color(color());
        fl_rectf(x() + 6, y(), tw + 4, textHeight);
        useTextColor();
        drawControlText(text_, x() + 8, y(), tw, textHeight, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, true);
    }
};

class LabelWidget final : public TextWidget {
public:
    LabelWidget(const PixelRect& r, const std::string& text, Fl_Align align, bool prefix)
        : TextWidget(r, text), align_(align), prefix_(prefix) {}
    void draw() override {
        fl_font(labelfont(), labelsize());
        useTextColor();
        drawControlText(text_, x(), y(), w(), h(), align_, prefix_);
    }

private:
    Fl_Align align_;
    bool prefix_;
};

// A group box or a label: text only.
class TextControl final : public Control {
public:
    TextControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect, bool groupBox)
        : Control(owner, source), text_(source.text), widget_(makeWidget(source, rect, groupBox)) {}
    Fl_Widget& widget() override { return widget_; }
    std::string text() const override { return text_; }

protected:
    void setText(std::string_view text) override {
        text_ = text;
        widget_.redraw();
    }

private:
    // A label's text: from the top, aligned by its style and WS_EX_RIGHT,
    // wrapped at words unless SS_LEFTNOWORDWRAP, clipped to its rectangle.
    Fl_Widget& makeWidget(const ControlTemplate& source, const PixelRect& rect, bool groupBox) {
        if (groupBox) return *new GroupBoxWidget(rect, text_);
        const DWORD kind = source.style & SS_TYPE_MASK;
        const bool right = kind == SS_RIGHT || (source.exStyle & WS_EX_RIGHT) != 0;
        Fl_Align align = FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
        align |= right ? FL_ALIGN_RIGHT : kind == SS_CENTER ? FL_ALIGN_CENTER : FL_ALIGN_LEFT;
        if (kind != SS_LEFTNOWORDWRAP) align |= FL_ALIGN_WRAP;
        return *new LabelWidget(rect, text_, align, (source.style & SS_NOPREFIX) == 0);
    }

    std::string text_;
    Fl_Widget& widget_;
};

}  // namespace

// ============================================================================
// [SECTION] Factory
// ============================================================================

std::unique_ptr<Control> createControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect,
                                       std::string& problem) {
    const DWORD style = source.style;
    const std::string& kind = source.className;
    if (kind == "EDIT") return std::make_unique<EditControl>(owner, source, rect);
    if (kind == "COMBOBOX" && (style & CBS_TYPE_MASK) == CBS_DROPDOWNLIST)
        return std::make_unique<ComboBoxControl>(owner, source, rect);
    if (kind == "BUTTON" && ((style & BS_TYPE_MASK) == BS_AUTOCHECKBOX || (style & BS_TYPE_MASK) == BS_CHECKBOX))
        return std::make_unique<CheckBoxControl>(owner, source, rect);
    if (kind == "BUTTON" && (style & BS_TYPE_MASK) == BS_GROUPBOX)
        return std::make_unique<TextControl>(owner, source, rect, true);
    const DWORD staticKind = style & SS_TYPE_MASK;
    if (kind == "STATIC" && (staticKind == SS_LEFT || staticKind == SS_CENTER || staticKind == SS_RIGHT ||
                             staticKind == SS_LEFTNOWORDWRAP))
        return std::make_unique<TextControl>(owner, source, rect, false);
    char styleText[16];
    std::snprintf(styleText, sizeof styleText, "0x%08X", static_cast<unsigned>(style));
    problem = "control " + std::to_string(source.id) + ": the layer has no " + kind + " of style " + styleText;
    return nullptr;
}

}  // namespace tarvek::layer
