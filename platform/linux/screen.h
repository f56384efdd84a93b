// screen.h - the screen the layer draws on: opening the display, its
// scale, the dialog font and the metrics every window of the layer shares,
// and placing a window over its owner.
//
// Every size here is given as it is at 96 dpi and passed through scaled():
// on a screen of 192 dpi the whole dialog, its font and the layer's other
// windows are twice as large, and the template does not change.
#pragma once

#include "windows_api.h"

#include <FL/Enumerations.H>

class Fl_Window;

namespace tarvek::layer {

// Opens the X display once. On failure prints what failed and what to do
// to stderr and returns false; a window must then not be shown.
bool openDisplay();

// The factor every size of the layer is multiplied by: TARVEK_SCALE when it
// is set to a factor from 0.5 to 8 (such as 1.5 or 2), else the X resource
// Xft.dpi divided by 96, else 1. Worked out on first use.
double screenScale();

// Sets the scale from now on, for windows built afterwards (tests).
void setScreenScale(double scale);

// `pixels` at 96 dpi on this screen, rounded half away from zero.
int scaled(int pixels);

// The look of "MS Sans Serif" 8 pt: FLTK's sans (Liberation Sans once the
// display is open) at the pixel size that fits the template's rectangles.
inline constexpr Fl_Font kDialogFont = FL_HELVETICA;
Fl_Fontsize dialogFontSize();

// Gives an FLTK widget the dialog font for its label.
template <class Widget>
void useDialogFont(Widget& widget) {
    widget.labelfont(kDialogFont);
    widget.labelsize(dialogFontSize());
}

// Sizes at 96 dpi shared by the layer's windows.
inline constexpr int kMenuBarHeight = 20;
inline constexpr int kButtonWidth = 75;  // a push button of 50 x 14 dialog units
inline constexpr int kButtonHeight = 23;

// Places `box` centred over the window of `owner` (a dialog or control
// handle) when that is shown, else centred on the screen's work area.
void placeOver(Fl_Window& box, HWND owner);

// Tells the window manager that the shown `box` is a dialog of `owner`'s
// window (when that is shown): on top of it, moved and minimized with it,
// and not a window of its own in the task bar or pager.
void markDialogOf(Fl_Window& box, HWND owner);

}  // namespace tarvek::layer
