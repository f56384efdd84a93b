// controls.cpp - edit, check box, group box and label (the drop-down list
// is in combo_box.cpp).
//
// [SECTION] Shared: text, notifications, drawing
// [SECTION] Edit
// [SECTION] Check box
// [SECTION] Group box and label
// [SECTION] Factory
#include "controls.h"

#include "combo_box.h"
#include "dialog.h"
#include "edit_undo.h"
#include "layer.h"
#include "text_encoding.h"
#include "window_styles.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The check box's text starts two pixels further right than FLTK puts it,
// where the Windows check box has it.
void drawControlLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_draw(label->value, x + scaled(2), y, w - scaled(2), h, align, nullptr, 0);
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

// The sunken frame of an edit, with the text two pixels further in than
// FLTK's own down box leaves it, as a Windows edit has its margin.
constexpr Fl_Boxtype kEditBox = FL_FREE_BOXTYPE;

Fl_Boxtype editBox() {
    static const bool registered = [] {
        const int margin = scaled(2);
        Fl::set_boxtype(kEditBox, Fl::get_boxtype(FL_DOWN_BOX), static_cast<uchar>(2 + margin), 2,
                        static_cast<uchar>(4 + 2 * margin), 4);
        return true;
    }();
    (void)registered;
    return kEditBox;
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
    // The program set the text: nothing typed before can be undone.
    void textSet() { undo_.clear(); }

private:
    int handleKeyOrPaste(int event);
    void undo();
    EditControl& control_;
    EditUndo undo_;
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
        widget_.textSet();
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
    box(editBox());
    textfont(kDialogFont);
    textsize(dialogFontSize());
}

// A one-line edit takes Up and Down as Left and Right, as on Windows, with
// Shift extending the selection and Ctrl going by words the same way.
// Ctrl+Z is the edit's own one-step undo (EditUndo), not FLTK's, whose
// steps are not the ones Windows takes back.
int EditWidget::handle(int event) {
    noteFocusEvent(event, control_);
    if (event != FL_KEYBOARD && event != FL_PASTE) return Fl_Input::handle(event);
    const int key = Fl::event_key();
    if (event == FL_KEYBOARD && key == 'z' && Fl::event_state(FL_CTRL) && !Fl::event_state(FL_ALT | FL_META)) {
        undo();
        return 1;
    }
    if (event == FL_KEYBOARD && (key == FL_Up || key == FL_Down) && !Fl::event_state(FL_ALT | FL_META)) {
        Fl::e_keysym = key == FL_Up ? FL_Left : FL_Right;
        const int handled = handleKeyOrPaste(event);
        Fl::e_keysym = key;
        return handled;
    }
    return handleKeyOrPaste(event);
}

// Lets FLTK handle the key or the paste, and notes what it changed.
int EditWidget::handleKeyOrPaste(int event) {
    const std::string before(value(), static_cast<std::size_t>(size()));
    const int selectionStart = std::min(position(), mark()), selectionEnd = std::max(position(), mark());
    const int handled = Fl_Input::handle(event);
    const std::string_view after(value(), static_cast<std::size_t>(size()));
    if (after != before) {
        const TextChange change = findChange(before, after, selectionStart, selectionEnd, position());
        undo_.record(change, std::string_view(before).substr(change.start, change.end - change.start));
    }
    return handled;
}

void EditWidget::undo() {
    const EditUndo::Result result = undo_.undo(std::string_view(value(), static_cast<std::size_t>(size())));
    // replace() notifies as typing does: EN_UPDATE and EN_CHANGE.
    if (result.text != std::string_view(value(), static_cast<std::size_t>(size())))
        replace(0, size(), result.text.data(), static_cast<int>(result.text.size()));
    position(result.selectionEnd, result.selectionStart);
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
        // The caption from 7 pixels in, on a gap 2 pixels wider each side,
        // as Windows leaves it; never over the frame's right side.
        tw = std::min(tw, w() - scaled(12));
        fl_color(color());
        fl_rectf(x() + scaled(5), y(), tw + scaled(4), textHeight);
        useTextColor();
        drawControlText(text_, x() + scaled(7), y(), tw, textHeight, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP,
                        true);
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
    // The widget draws only its text, on what lies below: redraw() would
    // repaint it over the old text, so the window repaints the rectangle,
    // background and all, as FLTK does for a label of a widget without a box.
    void setText(std::string_view text) override {
        text_ = text;
        widget_.redraw_label();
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

namespace {

using ControlMaker = std::unique_ptr<Control> (*)(Dialog&, const ControlTemplate&, const PixelRect&);

template <class Kind>
std::unique_ptr<Control> make(Dialog& owner, const ControlTemplate& source, const PixelRect& rect) {
    return std::make_unique<Kind>(owner, source, rect);
}

std::unique_ptr<Control> makeGroupBox(Dialog& owner, const ControlTemplate& source, const PixelRect& rect) {
    return std::make_unique<TextControl>(owner, source, rect, true);
}

std::unique_ptr<Control> makeLabel(Dialog& owner, const ControlTemplate& source, const PixelRect& rect) {
    return std::make_unique<TextControl>(owner, source, rect, false);
}

// The control kinds of the layer: a template's control is the first row
// whose class it names and whose style bits under `mask` equal `value`.
// A new kind is a row here and its class.
struct ControlKind {
    std::string_view className;
    DWORD mask;
    DWORD value;
    ControlMaker make;
};

constexpr ControlKind kControlKinds[] = {
    {"EDIT", 0, 0, make<EditControl>},
    {"COMBOBOX", CBS_TYPE_MASK, CBS_DROPDOWNLIST, createComboBox},
    {"BUTTON", BS_TYPE_MASK, BS_AUTOCHECKBOX, make<CheckBoxControl>},
    {"BUTTON", BS_TYPE_MASK, BS_CHECKBOX, make<CheckBoxControl>},
    {"BUTTON", BS_TYPE_MASK, BS_GROUPBOX, makeGroupBox},
    {"STATIC", SS_TYPE_MASK, SS_LEFT, makeLabel},
    {"STATIC", SS_TYPE_MASK, SS_CENTER, makeLabel},
    {"STATIC", SS_TYPE_MASK, SS_RIGHT, makeLabel},
    {"STATIC", SS_TYPE_MASK, SS_LEFTNOWORDWRAP, makeLabel},
};

}  // namespace

std::unique_ptr<Control> createControl(Dialog& owner, const ControlTemplate& source, const PixelRect& rect,
                                       std::string& problem) {
    for (const ControlKind& kind : kControlKinds)
        if (kind.className == source.className && (source.style & kind.mask) == kind.value)
            return kind.make(owner, source, rect);
    char styleText[16];
    std::snprintf(styleText, sizeof styleText, "0x%08X", static_cast<unsigned>(source.style));
    problem = "control " + std::to_string(source.id) + ": the layer has no " + source.className + " of style " + styleText;
    return nullptr;
}

}  // namespace tarvek::layer
