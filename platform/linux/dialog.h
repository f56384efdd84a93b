// dialog.h - a dialog window built from a template: its FLTK window, menu
// bar and controls, its dialog procedure, focus and keyboard.
#pragma once

#include "controls.h"
#include "rc_template.h"
#include "window_handles.h"

#include <memory>
#include <string>
#include <vector>

class Fl_Menu_Bar;
class Fl_RGB_Image;
class Fl_Window;
struct Fl_Menu_Item;

namespace tarvek::layer {

class DialogWindow;

// Dialog units of the template's font to pixels, with the base units of
// "MS Sans Serif" 8 pt at 96 dpi (6 x 13) times the screen's scale, rounded
// half away from zero as MulDiv rounds.
int horizontalPixels(int dialogUnits);
int verticalPixels(int dialogUnits);

class Dialog final : public Window {
public:
    // The dialog of `source`, with `menu` (may be null) as its menu bar,
    // built but not shown and not yet initialised; null, with `problem`
    // set, when the template asks for something the layer does not have.
    static std::unique_ptr<Dialog> create(const DialogTemplate& source, const MenuTemplate* menu,
                                          DLGPROC procedure, std::string& problem);
    ~Dialog() override;

    // Sends WM_INITDIALOG (wParam: the first control with a tab stop,
    // lParam: `initParam`) and gives that control the focus when the
    // procedure returns TRUE.
    void initialize(LPARAM initParam);

    // The dialog's window procedure: the dialog procedure first, then what
    // the dialog manager does by default (caption text, WM_CLOSE).
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    Dialog& dialog() override { return *this; }
    Fl_Widget& widget() override;
    Fl_Window& window();

    // Sends WM_COMMAND (id, code, control) to the dialog procedure.
    void command(int id, WORD code, HWND control);

    // The first control with this identifier, or null.
    Control* control(int id) const;

    void end(INT_PTR result);
    DWORD style() const { return style_; }
    bool ended() const { return ended_; }
    INT_PTR result() const { return result_; }

    // Shows the window (the display must be open) and gives the focus to the
    // control that was given it while the window was hidden.
    void show();
    bool shown() const;

    // Gives `control` of this dialog the keyboard focus (also before the
    // window is shown); false when it cannot take it.
    bool focus(Control& control);
    Control* focusedControl() const;

    // Handles the keys the dialog manager owns (Tab, Enter, Escape, arrows
    // outside the controls that use them, Alt+F4); false for other keys.
    bool dialogKey();

    // True while the dialog procedure is running; a dialog destroyed then
    // is deleted only afterwards.
    bool busy() const { return procDepth_ > 0; }
    // Hides the window and takes every handle out of the table.
    void retire();

private:
    Dialog(const DialogTemplate& source, DLGPROC procedure);
    INT_PTR callProcedure(UINT message, WPARAM wParam, LPARAM lParam);
    void buildMenu(const MenuTemplate& menu);
    bool addControls(const DialogTemplate& source, std::string& problem);
    void setCaption(std::string_view caption);
    // WM_SETICON: `icon` (an image of LoadImageA, or null) becomes the
    // window's small or big icon; returns the one it replaces.
    LRESULT setIcon(WPARAM which, HICON icon);
    std::vector<Control*> focusOrder(bool tabStopsOnly) const;
    void moveFocus(int step, bool tabStopsOnly);

    DLGPROC procedure_;
    DWORD style_;
    std::string caption_;
    std::string captionUtf8_;
    HICON icons_[2] = {};  // ICON_SMALL, ICON_BIG
    std::unique_ptr<DialogWindow> window_;
    Fl_Menu_Bar* menuBar_ = nullptr;
    std::vector<std::string> menuLabels_;  // storage of the menu items' texts
    std::vector<Fl_Menu_Item> menuItems_;
    std::vector<std::unique_ptr<Control>> controls_;
    Control* pendingFocus_ = nullptr;
    bool ended_ = false;
    INT_PTR result_ = 0;
    int procDepth_ = 0;
};

// Tells the layer which window has the keyboard focus now (null: none).
void noteFocus(HWND window);
// The window with the keyboard focus, or null.
HWND focusedWindow();

}  // namespace tarvek::layer
