// layer.h - what the parts of the Linux layer share: the FLTK window behind
// a handle and the modal loop; screen.h has the display, the scale and the
// dialog font.
//
// Internal to platform/linux/; the editor sees only windows_api.h.
#pragma once

#include "screen.h"
#include "windows_api.h"

#include <functional>

class Fl_Window;

namespace tarvek::layer {

// The FLTK window of a dialog, or of the dialog a control belongs to; null
// for a null or unknown handle. Message boxes and the folder browser use it
// to place themselves over their owner (which may not be shown yet).
Fl_Window* flWindowOf(HWND window);

// Runs the event loop until `finished` returns true: FLTK events, and the
// messages posted with PostMessageA, are delivered in between. Loops nest:
// a message box shown from a dialog procedure runs its own loop inside the
// dialog's, also while the dialog is not yet shown. Returns early, with
// false, when no window is shown, since nothing could then end the wait.
bool runModalLoop(const std::function<bool()>& finished);

// Shows `box` over `owner` (a dialog handle or null; centred on the owner's
// window when it is shown, else on the screen), runs the loop until
// `finished` returns true or `box` is hidden, then hides `box`. With an
// owner the box is modal; without one the program's other windows stay
// usable, as a window without an owner leaves them on Windows. Returns
// false, without showing anything, when there is no display.
bool runModalWindow(Fl_Window& box, HWND owner, const std::function<bool()>& finished);

}  // namespace tarvek::layer
