// layer.h - what the parts of the Linux layer share: the FLTK window behind
// a handle, the modal loop, the display and the dialog font.
//
// Internal to platform/linux/; the editor sees only windows_api.h.
#pragma once

#include "windows_api.h"

#include <FL/Enumerations.H>

#include <functional>

class Fl_Window;

namespace tarvek::layer {

// The look of "MS Sans Serif" 8 pt at 96 dpi: FLTK's sans at the pixel size
// that fits the template's rectangles. Every window of the layer uses it.
inline constexpr Fl_Font kDialogFont = FL_HELVETICA;
inline constexpr Fl_Fontsize kDialogFontSize = 11;

// The FLTK window of a dialog, or of the dialog a control belongs to; null
// for a null or unknown handle. Message boxes and the folder browser use it
// to place themselves over their owner (which may not be shown yet).
Fl_Window* flWindowOf(HWND window);

// Opens the X display once. On failure prints what failed and what to do
// to stderr and returns false; a window must then not be shown.
bool openDisplay();

// Runs the event loop until `finished` returns true: FLTK events, and the
// messages posted with PostMessageA, are delivered in between. Loops nest:
// a message box shown from a dialog procedure runs its own loop inside the
// dialog's, also while the dialog is not yet shown. Returns early, with
// false, when no window is shown, since nothing could then end the wait.
bool runModalLoop(const std::function<bool()>& finished);

// Shows `box` modal over `owner` (a dialog handle or null; centred on the
// owner's window when it is shown, else on the screen), runs the loop until
// `finished` returns true or `box` is hidden, then hides `box`. Returns
// false, without showing anything, when there is no display.
bool runModalWindow(Fl_Window& box, HWND owner, const std::function<bool()>& finished);

}  // namespace tarvek::layer
